# SPDX-License-Identifier: ISC
# recipe_block NAME DOCUMENT: the block of DOCUMENT (docs/recipes.md) after
# its "<!-- recipe: NAME -->" marker, up to the fence that closes it, as a
# user would paste it. For the recipes' tests here and in the Debian system.
recipe_block() {
    awk -v name="$1" '$0 == "<!-- recipe: " name " -->" { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$2"
}
