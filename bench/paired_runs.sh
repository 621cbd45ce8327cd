# Shared by the bench scripts that compare two runs of veltora-batch in pairs
# (A B A B …, so that a machine whose speed drifts moves both alike). Source it;
# it defines:
#
#   timed OUT TIME_FILE COMMAND…   runs COMMAND with OUT made fresh and empty just
#                                  before it and prints "wall cpu peak" (seconds,
#                                  user + system seconds, peak resident KiB)
#   pairs N A_NAME B_NAME         runs N pairs of the functions run_a and run_b
#                                  (each prints "wall cpu peak"), then the medians
#                                  and the spread of the ratio B/A of wall times

timed() {
    local out=$1 time_file=$2
    shift 2
    rm -rf "$out"
    mkdir -p "$out"
    /usr/bin/time -f '%e %U %S %M' -o "$time_file" "$@" >/dev/null
    awk '{ printf "%.2f %.2f %d", $1, $2 + $3, $4 }' "$time_file"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pairs() {
    local count=$1 a_name=$2 b_name=$3 pair a b ratio
    local results=()
    printf 'pair  %-26s  %-26s  ratio\n' "$a_name (s, cpu s, KiB)" "$b_name (s, cpu s, KiB)"
    for ((pair = 1; pair <= count; ++pair)); do
        a=$(run_a)
        b=$(run_b)
        ratio=$(echo "$b $a" | awk '{ printf "%.3f", $1 / $4 }')
        printf '%4d  %26s  %26s  %5s\n' "$pair" "$a" "$b" "$ratio"
        results+=("$a $b $ratio")
    done
    column() { printf '%s\n' "${results[@]}" | awk -v c="$1" '{ print $c }' | median; }
    local ratios
    ratios=$(printf '%s\n' "${results[@]}" | awk '{ print $7 }' | sort -n)
    printf 'median: %s %s s (cpu %s s, peak %s KiB), %s %s s (cpu %s s, peak %s KiB), ratio %s (%s–%s)\n' \
        "$a_name" "$(column 1)" "$(column 2)" "$(column 3)" \
        "$b_name" "$(column 4)" "$(column 5)" "$(column 6)" "$(column 7)" \
        "$(echo "$ratios" | head -1)" "$(echo "$ratios" | tail -1)"
    printf 'peak above %s: %s KiB (median of the pairs)\n' "$a_name" \
        "$(printf '%s\n' "${results[@]}" | awk '{ print $6 - $3 }' | median)"
}
