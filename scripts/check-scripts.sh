#!/usr/bin/env bash
# Fails when a shell script of the tree does not pass shellcheck (0.9, as
# Debian 12 ships it): every *.sh file that git tracks or would add, and every
# other such file whose first line names a shell. Files the scripts source are
# also followed from the scripts that source them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=()
while IFS= read -r -d '' file; do
    [[ -f $file ]] || continue
    if [[ $file == *.sh ]] ||
        head -n 1 "$file" | grep -qE '^#!(/usr)?/bin/(env )?(ba|da)?sh( |$)'; then
        scripts+=("$file")
    fi
done < <(git ls-files -z --cached --others --exclude-standard)
# Run from the top of the tree, where the scripts' `shellcheck source=` paths start.
shellcheck --external-sources "${scripts[@]}"
# And each on its own, as a check of one script sees it: what a script uses
# from the files it sources must not read as unassigned there.
shellcheck --severity=warning "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"
