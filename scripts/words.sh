# Sourced by the scripts a person runs, once they have defined `usage`
# (which prints their usage): reads the command's words before it does
# anything. --help or -h prints the usage and exits 0; an option the command
# doesn't take (--version among them), or more arguments than it takes,
# says which word it was, prints the usage on standard error and exits 2.
#
#   take_words MOST "$@"    MOST: how many arguments it takes, or "any"

# Says `why`, then the usage, on standard error, and exits 2.
refuse_words() {
  echo "${0##*/}: $1" >&2
  usage >&2
  exit 2
}

take_words() {
  local most=$1 count=0 word
  shift
  for word in "$@"; do
    case "$word" in
      --help | -h) usage; exit 0 ;;
      -*) refuse_words "unknown option $word" ;;
      *)
        count=$((count + 1))
        [ "$most" = any ] || [ "$count" -le "$most" ] || refuse_words "unexpected argument $word"
        ;;
    esac
  done
}
