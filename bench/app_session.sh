# Shared by the whole-program benches (app_bench.sh, plots_cpu.sh): sourced by their scripts that
# run under xvfb-run, with $app the program's process id and the window at 1400 x 860.

# Board n's tab, then its COM number (6 + n) and Connect, for boards 1 to 3.
connect_three_boards() {
  for n in 1 2 3; do
    xdotool mousemove $((40 + (n - 1) * 81)) 71 click 1; sleep 0.3
    xdotool mousemove 168 152 click 1 key ctrl+a type "$((6 + n))"
    xdotool mousemove 248 152 click 1; sleep 0.3
  done
}

# CPU ticks the program has used, all threads together.
app_cpu() { awk '{print $14 + $15}' /proc/$app/stat; }

# One line per thread: its name and the CPU ticks it has used.
app_threads() {
  for t in /proc/$app/task/*; do
    echo "$(cat $t/comm | tr ' ' _) $(sed 's/.*) //' $t/stat | awk '{print $12 + $13}')"
  done
}

# measure_cpu <label> <seconds>: the ticks each busy thread used over the next <seconds>, then
# "<label>: <share> % of one core" for the whole program.
measure_cpu() {
  local ticks c0 c1
  ticks=$(getconf CLK_TCK)
  c0=$(app_cpu); app_threads > threads0.txt
  sleep "$2"
  c1=$(app_cpu); app_threads > threads1.txt
  paste threads0.txt threads1.txt | awk '{ d = $4 - $2; if (d > 0) printf "  thread %s: %d ticks\n", $1, d }'
  echo "$1: $(echo "scale=2; ($c1 - $c0) * 100 / $ticks / $2" | bc -l) % of one core"
}
