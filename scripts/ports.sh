# Loopback ports for servers that are told their port instead of choosing one (the companion
# server and the CManager stand-in). Sourced by scripts/demo; the tests' support does the same
# in C++ (tests/support/test_support.cpp) over the same lock folder.
#
# A port is taken below the kernel's ephemeral range, so no outgoing connection and no server
# asking for "port 0" can be handed it between the choice and the bind; a lock file, held open
# for as long as the calling shell lives, keeps parallel demos and test runs from picking the
# same one; and nothing may listen on it when it is chosen.

cadro_port_locks="${TMPDIR:-/tmp}/cadro-ports"

# The ports to choose from, "low high": the 12,000 below the ephemeral range.
cadro_port_range() {
    local first=32768 rest
    read -r first rest </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
    local high=$((first - 1))
    local low=$((high - 12000))
    [ "$low" -lt 1024 ] && low=1024
    echo "$low $high"
}

# reserve_port NAME: sets the variable NAME to a port held for this shell. Not in a command
# substitution: the lock would end with that subshell.
reserve_port() {
    local name=$1 low high port fd try
    read -r low high < <(cadro_port_range)
    mkdir -p "$cadro_port_locks"
    for ((try = 0; try < 500; try++)); do
        port=$((low + (RANDOM * 32768 + RANDOM) % (high - low + 1)))
        # Someone else's lock file that cannot be opened counts as taken.
        { exec {fd}>>"$cadro_port_locks/$port.lock"; } 2>/dev/null || continue
        if flock -n "$fd" && ! nc -z 127.0.0.1 "$port" 2>/dev/null; then
            printf -v "$name" '%s' "$port"
            return 0
        fi
        exec {fd}>&-
    done
    echo "no free port below $high" >&2
    return 1
}
