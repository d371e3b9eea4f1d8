#!/usr/bin/env bash
# lintian on the package: no errors, and every warning left is one the README explains.
# Skipped (77) where lintian is not installed.
#   usage: PackageLintian.sh DEB README
set -uo pipefail
deb=$1 readme=$2
command -v lintian >/dev/null || { echo "lintian is not installed (scripts/setup --test)"; exit 77; }

report=$(lintian --no-tag-display-limit "$deb" 2>&1)
echo "$report"
fail=0
if grep -q '^E: ' <<<"$report"; then
  echo "FAILED: lintian reports errors"; fail=1
fi
for tag in $(sed -n 's/^W: [^ ]* [^ ]*: \([^ ]*\).*/\1/p' <<<"$report" | sort -u); do
  grep -q "\`$tag\`" "$readme" || { echo "FAILED: the warning $tag is not explained in the README"; fail=1; }
done
exit $fail
