# The argument checks of the scripts here, sourced by each after it sets $usage (its usage text):
#   . "$top/scripts/arguments.sh" "$@"
# -h or --help prints the usage on standard output and ends the script with 0; `refuse` names a
# wrong argument with the usage on standard error and ends the script with 2.

refuse() {
  printf '%s: %s\n%s\n' "$(basename "$0")" "$1" "$usage" >&2
  exit 2
}

# No argument of the script's may be taken for one of these, so they are looked for everywhere.
for argument in "$@"; do
  case "$argument" in
    -h | --help)
      printf '%s\n' "$usage"
      exit 0
      ;;
  esac
done
unset argument

# at_most N ARGS...: refuses the first argument past the Nth.
at_most() {
  local n=$1
  shift
  [ $# -le "$n" ] || refuse "unknown argument '${*:$((n + 1)):1}'"
}

# whole_seconds VALUE: refuses a VALUE that is not a whole number of seconds.
whole_seconds() {
  case "$1" in
    -*) refuse "unknown argument '$1'" ;;
    *[!0-9]* | "") refuse "unknown argument '$1': the seconds are a whole number" ;;
  esac
}
