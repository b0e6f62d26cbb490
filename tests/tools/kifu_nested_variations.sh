#!/bin/bash
# kifu --positions on a record of DEPTH variations (default 20,000), each nested in the one before: the kings
# step back and forth, every variation replacing the move of its ply by the next king step. Every move is
# listed, whatever the depth.
#   kifu_nested_variations.sh KIFU DIR [DEPTH]
set -eu
kifu=$1 dir=$2 depth=${3:-20000}
rm -rf "$dir" && mkdir -p "$dir"
# The king step of ply k (a) and the other step from the same square (c).
step() {
    local k=$1 j
    if (( k % 2 )); then
        j=$(( (k + 1) / 2 ))
        if (( j % 2 )); then a="５八玉(59)" c="４八玉(59)"; else a="５九玉(58)" c="４八玉(58)"; fi
    else
        j=$(( k / 2 ))
        if (( j % 2 )); then a="５二玉(51)" c="４二玉(51)"; else a="５一玉(52)" c="４二玉(52)"; fi
    fi
}
{
    echo "手合割：平手"
    echo "手数----指手---------消費時間--"
    step 1; printf '%4d %s\n' 1 "$a"
    step 2; printf '%4d %s\n' 2 "$c"
    for (( k = 2; k <= depth; k++ )); do
        printf '\n変化：%d手\n' "$k"
        step "$k"; printf '%4d %s\n' "$k" "$a"
        step $(( k + 1 )); printf '%4d %s\n' $(( k + 1 )) "$c"
    done
} > "$dir/nested.kifu"
# A small stack: a walk that takes a call per nested variation would overflow it long before the end.
ulimit -s 2048
"$kifu" --positions "$dir/nested.kifu" > "$dir/out"
rows=$(wc -l < "$dir/out")
[ "$rows" -eq $(( 2 * depth )) ] || { echo "kifu_nested_variations: $rows rows, not $(( 2 * depth ))"; exit 1; }
echo "kifu_nested_variations: ok ($rows rows)"
