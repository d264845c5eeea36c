#!/bin/sh
# One unit test's CTest check: prints the result its shard wrote (see
# TestShardsAdd.cmake and Tests/TestMain.cpp) and fails unless it passed or
# was skipped. No result means its shard ended before reaching it. Only shell
# built-ins: thousands of these run per suite.
if [ ! -f "$1" ]; then
  echo "no result: its shard ended before running it (see the shard's output)"
  exit 1
fi
status=1
first=1
while IFS= read -r line || [ -n "$line" ]; do
  if [ $first = 1 ]; then
    case "$line" in
      "[       OK ]"* | "[  SKIPPED ]"*) status=0 ;;
    esac
    first=0
  fi
  printf '%s\n' "$line"
done < "$1"
exit $status
