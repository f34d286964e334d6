# The man page and --help must not drift apart: every option --help lists
# is described in the man page, and so is every exit status.
#
#   cli_man_page_test.sh PROGRAM MAN_PAGE
cli=$1
page=$2
. "$(dirname "$0")/cli_lib.sh"

"$cli" --help >help.txt || fail "--help failed"
options=$(grep -oE -- '--[a-z][a-z-]*' help.txt | sort -u)
[ -n "$options" ] || fail "no options in --help"
for option in $options; do
    # troff writes a minus as \-.
    grep -qF -- "${option//-/\\-}" "$page" || fail "$option is in --help but not in $page"
done
# Each fault switch in the form it is typed, NAME or NAME=ARG, as the man
# page lists it.
forms=$(sed -nE 's/^ {20,}([a-z][a-z-]*(=[A-Z]+)?): .*/\1/p' help.txt)
[ "$(echo "$forms" | wc -w)" -ge 10 ] || fail "--help lists too few fault switches: $forms"
for form in $forms; do
    case $form in
    *=*) line=".BI ${form%%=*}= ${form#*=}" ;;
    *) line=".B $form" ;;
    esac
    grep -qxF -- "${line//-/\\-}" "$page" || fail "--help shows the fault switch $form, not in $page"
done
for status in 0 1 2 3 4 129 130 143; do
    grep -qE "^ *$status " help.txt || fail "exit status $status is not in --help"
    grep -qE "^\.B(R)? $status" "$page" || fail "exit status $status is not in $page"
done

finish_tests
