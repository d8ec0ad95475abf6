#!/usr/bin/env bash
# scripts/install-deps against stand-ins for dpkg-query, apt-get, sudo and
# id: it asks dpkg once for every package, and installs exactly those that
# are not installed (unknown to dpkg, or known in another state), or
# nothing when all are.
set -u
script=${1:?usage: install_deps_test.sh INSTALL_DEPS_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
mkdir -p "$work/bin"

# dpkg-query -W -f=FORMAT NAME...: a line per known package in FORMAT (only
# ${Package} and ${Status} are filled in); each unknown one is named on
# stderr and makes the exit status 1, as dpkg-query does.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$STUB_LOG/dpkg-query.calls"
format=
names=()
for a in "$@"; do
  case $a in
    -W) ;;
    -f=*) format=${a#-f=} ;;
    *) names+=("$a") ;;
  esac
done
rc=0
for n in "${names[@]}"; do
  if [[ " $STUB_UNKNOWN " == *" $n "* ]]; then
    echo "dpkg-query: no packages found matching $n" >&2
    rc=1
    continue
  fi
  status='install ok installed'
  if [[ " $STUB_REMOVED " == *" $n "* ]]; then status='deinstall ok config-files'; fi
  line=${format//'${Package}'/$n}
  printf '%b' "${line//'${Status}'/$status}"
done
exit $rc
STUB
printf '#!/usr/bin/env bash\necho "$*" >> "$STUB_LOG/apt-get.calls"\n' > "$work/bin/apt-get"
printf '#!/usr/bin/env bash\n"$@"\n' > "$work/bin/sudo"
printf '#!/usr/bin/env bash\necho 0\n' > "$work/bin/id"
chmod +x "$work/bin/"*

# Each row: packages unknown to dpkg | packages removed with their
# configuration kept | what apt-get is asked to install, in the order of
# the list ("" for no call).
while IFS='|' read -r unknown removed expected; do
  rm -f "$work"/*.calls
  if ! out=$(STUB_LOG=$work STUB_UNKNOWN=$unknown STUB_REMOVED=$removed PATH="$work/bin:$PATH" bash "$script" 2>&1); then
    echo "install-deps failed (unknown: $unknown, removed: $removed): $out"
    failed=1
  fi
  queries=$(wc -l < "$work/dpkg-query.calls" 2>/dev/null || echo 0)
  if [ "$queries" -ne 1 ]; then
    echo "dpkg-query was asked $queries times, not once"
    failed=1
  fi
  installs=$(grep '^install ' "$work/apt-get.calls" 2>/dev/null | sed 's/^install -y -qq --no-install-recommends //')
  if [ "$installs" != "$expected" ]; then
    echo "unknown: '$unknown', removed: '$removed': installed '$installs', expected '$expected'"
    failed=1
  fi
done <<'ROWS'
||
lame||lame
xvfb lame|curl|lame xvfb curl
ROWS
exit $failed
