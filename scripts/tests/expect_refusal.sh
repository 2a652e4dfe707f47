#!/bin/sh
# Runs a command that must refuse what it is given:
#   expect_refusal.sh STATUS MESSAGE COMMAND [ARGUMENTS...]
# Passes only where the command ends with exit status STATUS (a refusal's, not a missing program's
# 127, a sanitizer's 1 or a signal's) and its error output holds the line MESSAGE; else says what it
# did instead, and fails.
[ $# -ge 3 ] || { echo "usage: expect_refusal.sh STATUS MESSAGE COMMAND [ARGUMENTS...]" >&2; exit 2; }
expected=$1 message=$2
shift 2
said=$("$@" 2>&1 >/dev/null)
status=$?
if [ "$status" -eq "$expected" ] && printf '%s\n' "$said" | grep -qxF -- "$message"; then exit 0; fi
printf '%s\n' "$said" >&2
echo "expect_refusal.sh: $1 ended with status $status, not the refusal's $expected with the line: $message" >&2
exit 1
