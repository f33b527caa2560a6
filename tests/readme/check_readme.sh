#!/usr/bin/env bash
# Follows the README as a new user would, on a fresh copy of the sources: runs the
# configure steps of its commands, and checks that every path it names is there, is
# made by the build step of one of its commands, or is what the code reads.
#
# check_readme.sh SOURCE_DIR MORKALINE_DB MORKALINE_SAMPLES [--build]
#   MORKALINE_DB, MORKALINE_SAMPLES: the built tool and sample generator, whose usage
#   and output the README describes.
#   --build: also runs the build steps themselves (minutes) instead of reading from the
#   build graph what they make.
set -euo pipefail
src="$(cd "$1" && pwd)"
tool="$2"
samples="$3"
full="${4:-}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clone="$work/clone"
mkdir "$clone"
# What a clone holds: the files git knows (and new ones not ignored), nothing built.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$clone"
else
  (cd "$src" && tar --exclude=./build --exclude=./samples/db -cf - .) | tar -xf - -C "$clone"
fi
readme="$clone/README.md"
failures=0
fail() {
  echo "README: $*" >&2
  failures=$((failures + 1))
}

# The commands of the README's first shell block, each a script of the project.
commands=$(awk '/^```sh/{on=1; next} /^```/{if (on) exit} on' "$readme" |
  sed -n 's/^bash \(scripts\/[^ ]*\.sh\).*/\1/p')
[ -n "$commands" ] || fail "no commands found in the first sh block"

# Configure and build steps of each command, as the script runs them. The fuzz preset
# is configured only where clang is installed, as test.sh does.
declare -A made # preset -> what its build steps make, as the build graph tells it
for script in $commands; do
  [ -f "$clone/$script" ] || { fail "$script does not exist"; continue; }
  while read -r line; do
    preset=$(sed -n 's/.*--preset \([a-z]*\).*/\1/p' <<<"$line")
    if [ "$preset" = fuzz ] && ! command -v clang++ >/dev/null; then
      echo "README: $script: skipping the fuzz preset, clang++ is not installed"
      continue
    fi
    case "$line" in
    "cmake --preset"*)
      if ! (cd "$clone" && cmake --preset "$preset" >"$work/configure.log" 2>&1); then
        cat "$work/configure.log" >&2
        fail "$script: 'cmake --preset $preset' fails"
      fi
      ;;
    "cmake --build"*)
      targets=all
      if [[ "$line" == *"--target "* ]]; then
        targets=${line#*--target }
        targets=${targets%% -*}
      fi
      if [ -n "$full" ]; then
        # shellcheck disable=SC2086
        (cd "$clone" && cmake --build --preset "$preset" -j "${MORKALINE_JOBS:-2}" --target $targets) ||
          fail "$script: 'cmake --build --preset $preset' fails"
      elif [ -f "$clone/build/$preset/build.ninja" ]; then
        # shellcheck disable=SC2086
        made[$preset]+=$(ninja -C "$clone/build/$preset" -t commands $targets | grep -o ' -o [^ ]*')
      fi
      ;;
    esac
  done < <(sed -n 's/^ *\(cmake --\(preset\|build\) .*\)/\1/p' "$clone/$script")
done

# A path in the build tree: made by a build step of a README command (a folder: something
# made directly in it).
check_built() {
  local path="$1" preset rest
  preset=$(cut -d/ -f2 <<<"$path")
  rest=${path#build/"$preset"/}
  if [ "$preset" = fuzz ] && ! command -v clang++ >/dev/null; then
    return
  fi
  if [ -n "$full" ]; then
    [ -e "$clone/$path" ] || fail "$path was not made by the README's commands"
  elif [[ "$rest" == */ ]]; then
    grep -qE -- "-o ${rest}[^/ ]+\$" <<<"${made[$preset]:-}" ||
      fail "$path: the README's commands make nothing in it"
  else
    grep -qxF -- " -o $rest" <<<"${made[$preset]:-}" ||
      fail "$path is not made by the README's commands"
  fi
}

while read -r path; do
  case "$path" in
  build/*) check_built "$path" ;;
  '$'*) grep -rqF -- "\"${path#\$}\"" "$clone/engine" || fail "$path is read by nothing" ;;
  '~/'*) grep -rqF -- "\"${path#\~}\"" "$clone/engine" || fail "$path is read by nothing" ;;
  ../*) grep -qF -- "\${CMAKE_SOURCE_DIR}/$path" "$clone/CMakeLists.txt" ||
    fail "$path is not the default it is said to be" ;;
  samples/db)
    # Made the first time the program starts, by the sample generator.
    grep -q "morkaline-samples samples/db" "$clone/scripts/start.sh" ||
      fail "samples/db is not made by the start command"
    "$samples" "$work/db" >/dev/null || fail "the sample generator fails"
    for table in $(grep -o '`[A-Z][A-Z]*\.DB`' "$readme" | tr -d '`' | sort -u); do
      [ -f "$work/db/$table" ] || fail "the sample database has no $table"
    done
    ;;
  *) [ -e "$clone/$path" ] || fail "$path does not exist" ;;
  esac
done < <(grep -o '`[^` ]*/[^` ]*`' "$readme" | tr -d '`' | sort -u)

# The tool's commands as the README writes them, as the tool itself gives them.
usage=$("$tool" --help)
while read -r command; do
  grep -qF -- "$command" <<<"$usage" || fail "'$command' is not how morkaline-db is called"
done < <(grep -o '`morkaline-db [^`]*`' "$readme" | tr -d '`' | sort -u)

# The presets named where the README lists them.
for preset in $(grep '^- Presets' "$readme" | grep -o '`[a-z]*`' | tr -d '`'); do
  grep -q "\"name\": \"$preset\"" "$clone/CMakePresets.json" || fail "no preset '$preset'"
done

[ "$failures" -eq 0 ] || exit 1
echo "README: every command and path checked"
