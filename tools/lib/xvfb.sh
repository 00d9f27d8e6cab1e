# Shell functions for virtual X displays of our own (sourced by the scripts).
# Each call of start_virtual_display starts one more and exports its DISPLAY;
# stop_virtual_display ends all of them.

start_virtual_display() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      local pid=$!
      # Another script may have taken the number between the look and the
      # start: that server ends at once, and the next number is tried.
      for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
          break
        fi
        if [ -e "/tmp/.X11-unix/X${n}" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
          VQ_XVFB_PIDS="${VQ_XVFB_PIDS:-} $pid"
          export DISPLAY=":$n"
          return 0
        fi
        sleep 0.1
      done
      if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        echo "Xvfb did not start on :$n" >&2
        return 1
      fi
    fi
  done
  echo "no free X display number" >&2
  return 1
}

stop_virtual_display() {
  local pid
  for pid in ${VQ_XVFB_PIDS:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  VQ_XVFB_PIDS=
}

