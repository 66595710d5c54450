#!/bin/bash
# lampgrid-sim --output-pace real against OLA's olad, a receiver nobody here
# wrote: E1.31 (with a start channel across a universe boundary, priority,
# source name and synchronization) and Art-Net, the universe values read
# back from olad's web server while the show runs and after "LPT off".
#
# olad takes no E1.31 from loopback and will not run as root, so the test
# makes two network namespaces joined by a veth pair, runs olad in one as
# an unprivileged user and the simulator in the other. It says why and
# skips (status 77) where that cannot be made.
#
# Usage: olad_test.sh LAMPGRID_SIM
set -u
sim=$1
skip() { echo "SKIPPED: $*"; exit 77; }

command -v olad >/dev/null || skip "olad is not installed (Debian package ola)"
command -v ip >/dev/null || skip "no ip command (iproute2)"
command -v curl >/dev/null || skip "no curl to read olad's universes"
command -v setpriv >/dev/null || skip "no setpriv to run olad unprivileged"
id nobody >/dev/null 2>&1 || skip "no unprivileged user nobody to run olad as"

tag=lg$$
src=${tag}s
dst=${tag}o
work=$(mktemp -d)
chmod 755 "$work"  # olad, unprivileged, reads its configuration below
olad_pid=
cleanup() {
    if [ -n "$olad_pid" ]; then
        kill "$olad_pid" 2>/dev/null
        wait "$olad_pid" 2>/dev/null
    fi
    ip netns del "$src" 2>/dev/null
    ip netns del "$dst" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$src" 2>/dev/null || skip "cannot make a network namespace (needs root or CAP_SYS_ADMIN)"
ip netns add "$dst" 2>/dev/null || skip "cannot make a second network namespace"
ip link add "${tag}a" netns "$src" type veth peer name "${tag}b" netns "$dst" 2>/dev/null ||
    skip "cannot make a veth pair"
ip -n "$src" addr add 10.231.28.1/24 dev "${tag}a"
ip -n "$dst" addr add 10.231.28.2/24 dev "${tag}b"
for ns in "$src" "$dst"; do ip -n "$ns" link set lo up; done
ip -n "$src" link set "${tag}a" up
ip -n "$dst" link set "${tag}b" up

# olad: E1.31 and Art-Net on the veth, their input ports patched below.
mkdir -p "$work/ola"
printf 'enabled = true\nip = 10.231.28.2\ninput_ports = 8\noutput_ports = 0\nignore_preview = true\n' \
    >"$work/ola/ola-e131.conf"
printf 'enabled = true\nip = 10.231.28.2\nnet = 0\nsubnet = 0\noutput_ports = 0\n' >"$work/ola/ola-artnet.conf"
chown -R nobody "$work/ola"
as_nobody() { ip netns exec "$dst" setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
# Not through the function: $! must be olad itself.
ip netns exec "$dst" setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    olad -c "$work/ola" -l 2 --no-register-with-dns-sd >"$work/olad.log" 2>&1 &
olad_pid=$!

fail=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: expected $2, got $3"
        fail=1
    fi
}

# The device numbers olad gave its plugins.
devices=
for _ in $(seq 1 50); do
    devices=$(as_nobody ola_dev_info 2>/dev/null)
    case $devices in *"E1.31"*ArtNet* | *ArtNet*"E1.31"*) break ;; esac
    sleep 0.2
done
e131=$(sed -n 's/^Device \([0-9]*\): E1.31.*/\1/p' <<<"$devices")
artnet=$(sed -n 's/^Device \([0-9]*\): ArtNet.*/\1/p' <<<"$devices")
[ -n "$e131" ] && [ -n "$artnet" ] || { echo "FAILED: olad has no E1.31 or Art-Net device"; cat "$work/olad.log"; exit 1; }
# E1.31 universes 1, 2 and 5 to 7 (input ports listen to the universe of
# their number); Art-Net universes 3 and 4.
port=0
for u in 1 2 5; do as_nobody ola_patch -d "$e131" -p $port -i -u $u; port=$((port + 1)); done
as_nobody ola_patch -d "$artnet" -p 0 -i -u 3
as_nobody ola_patch -d "$artnet" -p 1 -i -u 4
for u in 6 7; do as_nobody ola_patch -d "$e131" -p $port -i -u $u; port=$((port + 1)); done

# Channels FROM to TO of OLA's universe U, space-separated.
levels() {  # levels U FROM TO
    ip netns exec "$dst" curl -s --max-time 2 "http://127.0.0.1:9090/get_dmx?u=$1" |
        python3 -c "import json,sys; d=json.load(sys.stdin)['dmx']; d+= [0]*512; print(' '.join(map(str, d[$2-1:$3])))"
}

# Cells 0 and 255 lit; the output on for 3 s of the script's time, then off.
cat >"$work/show.sim" <<'EOF'
start
poke 1 0 1
poke 1 255 1
click Command19
wait 4000
click Command19
wait 500
EOF
ip netns exec "$src" timeout 20 "$sim" --output-pace real \
    --output e131://10.231.28.2/1 \
    --output 'e131://10.231.28.2/5?channel=400&priority=150&name=LAMPGRID%20wall&sync=9&on=00ff00' \
    --output artnet://10.231.28.2/3 \
    "$work/show.sim" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
sleep 2.5
# Pixel 0 at channels 1-3 of universe 1, pixel 255 at the end of universe 2.
check "E1.31 universe 1, pixel 0" "255 0 0" "$(levels 1 1 3)"
check "E1.31 universe 2, pixel 255" "255 0 0" "$(levels 2 256 258)"
check "E1.31 universe 1, pixel 1 dark" "0 0 0" "$(levels 1 4 6)"
# channel=400: 37 pixels in universe 5 from channel 400, 170 in universe 6,
# the last 49 in universe 7, pixel 255 at its channels 145-147.
check "E1.31 start channel 400, pixel 0" "0 0 0 255 0" "$(levels 5 398 402)"
check "E1.31 start channel 400, pixel 255 in the third universe" "0 255 0" "$(levels 7 145 147)"
check "Art-Net universe 3, pixel 0" "255 0 0" "$(levels 3 1 3)"
check "Art-Net universe 4, pixel 255" "255 0 0" "$(levels 4 256 258)"
wait "$sim_pid"
check "the simulator's status" "0" "$?"
sleep 0.5
# After "LPT off" every universe is dark.
for u in 1 2 3 4 5 7; do check "universe $u dark after LPT off" "0 0 0" "$(levels $u 1 3)"; done
check "universe 7 dark after LPT off, pixel 255" "0 0 0" "$(levels 7 145 147)"
if [ -s "$work/sim.err" ]; then
    echo "FAILED: the simulator said:"
    cat "$work/sim.err"
    fail=1
fi
[ $fail -eq 0 ] || { echo "--- olad's log"; tail -20 "$work/olad.log"; }
exit $fail
