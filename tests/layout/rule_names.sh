#!/usr/bin/env bash
# Checks that the blend rules of the pixel library (the templates of
# namespace blend in platform/pixel/) go by their own names everywhere else:
# no file outside platform/pixel/ declares an alias of one, neither
# `using X = blend::Rule<...>` nor, after `using namespace blend`,
# `using X = Rule<...>`, with or without a template head.  A kernel table
# then names a rule as the library does, and one name means one rule in
# every family.
# Prints one line per alias and exits with 1 when there is any.
set -u
root=${1:?usage: rule_names.sh SOURCE_FOLDER}
cd "$root" || exit 2

# The library's names: every struct declared at the top of namespace blend.
rules=$(awk '/^namespace blend \{/ { inside = 1; next }
             /^\}  \/\/ namespace blend/ { inside = 0 }
             inside && /^struct [A-Za-z_][A-Za-z0-9_]* / { print $2 }' platform/pixel/*.h | sort -u | paste -sd'|' -)
if [[ -z $rules ]]; then
  echo "platform/pixel/: no rule of namespace blend found"
  exit 2
fi

# One line per alias: "file:line: ...".
found=$(find engine game platform tests bench tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) \
  ! -path 'platform/pixel/*' -print0 2>/dev/null |
  RULES="$rules" xargs -0 -r perl -0777 -ne '
    while (/\busing\s+(\w+)\s*=\s*(?:typename\s+)?(?:::)?(blend::\w+|(?:$ENV{RULES})\b(?=\s*[<;]))/g) {
      my $line = 1 + (substr($_, 0, $-[0]) =~ tr/\n//);
      print "$ARGV:$line: $1 is another name for the pixel library'"'"'s $2: name the rule as the library does\n";
    }')
if [[ -n $found ]]; then
  echo "$found"
  exit 1
fi
exit 0
