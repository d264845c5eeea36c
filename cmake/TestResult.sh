#!/bin/sh
# One unit test's CTest check: prints the result its shard wrote (see
# TestShardsAdd.cmake and Tests/TestMain.cpp) and fails unless it passed or
# was skipped. No result means its shard ended before reaching it.
if [ ! -f "$1" ]; then
  echo "no result: its shard ended before running it (see the shard's output)"
  exit 1
fi
cat "$1"
case "$(head -n 1 "$1")" in
  "[       OK ]"* | "[  SKIPPED ]"*) exit 0 ;;
  *) exit 1 ;;
esac
