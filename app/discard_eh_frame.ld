/* Augments ld's default script for the stub: the unwind tables that the C run time's and libgcc's
   objects bring (about 1 KB in .eh_frame) are dropped, since the stub links no unwinder that would
   read them (check_stub_no_unwinder.cmake watches that through the link map). */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT BEFORE .text;
