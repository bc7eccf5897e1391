#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every tracked source, script and build file names the licence on its first
# line, in its own comment syntax (on the second, after a shebang or an XML
# declaration). Data files
# (images, desktop and metainfo templates, man pages, lists) and the licence
# text are not looked at.
# Usage: licence_headers_test.sh SOURCE_DIR
# Exit status 77: the folder is not a git work tree, so nothing says what is tracked.
set -euo pipefail
cd "$1"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 \
    || { echo "licence_headers_test: skipped: $1 is not a git work tree" >&2; exit 77; }

id="SPDX-License-Identifier: GPL-2.0-or-later"
missing=()
while IFS= read -r -d '' file; do
    [[ -f "$file" && ! -L "$file" ]] || continue
    first="$(head -n 1 "$file" | tr -d '\0')"
    case "$file" in
        *.cpp | *.h | *.cpp.in | *.h.in) line="// $id" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py) line="# $id" ;;
        *.qrc) line="<!-- $id -->" ;;
        *) [[ "$first" == "#!"* ]] || continue
           line="# $id" ;;
    esac
    at=1
    [[ "$first" == "#!"* || "$first" == "<?xml"* ]] && at=2
    [[ "$(sed -n "${at}p" "$file")" == "$line" ]] || missing+=("$file")
done < <(git ls-files -z)

if ((${#missing[@]})); then
    echo "licence_headers_test: no \"$id\" line at the top of:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi
echo "licence_headers_test: ok"
