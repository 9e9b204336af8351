# bash completion of szybki. The commands and options come from the program's own help
# (`szybki --help`, `szybki CMD --help`), so they are never listed twice.
_szybki() {
  local cur prev words cword
  _init_completion || return
  local szybki=${words[0]}
  if ((cword == 1)); then
    local commands
    commands=$("$szybki" --help 2>/dev/null | awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}')
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --codepage) COMPREPLY=($(compgen -W "1250 1251 1252" -- "$cur")); return ;;
    --links) COMPREPLY=($(compgen -W "pif lnk" -- "$cur")); return ;;
    --threads | --title | --exe | --folder | --version | --publisher | --exclude) return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$("$szybki" "${words[1]}" --help 2>/dev/null | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-zA-Z0-9-]*' | tr -d ' ,')
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  _filedir
}
complete -F _szybki szybki
