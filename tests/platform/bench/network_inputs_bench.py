#!/usr/bin/env python3
"""The cost of the network inputs, measured on the real program from outside.

usage: network_inputs_bench.py LAMPGRID TOOLS [SECONDS]

LAMPGRID is the built `lampgrid`; TOOLS the folder holding fakeppdev.c and
scanstats.py (the logging ppdev shim and the board's decoder). Run it under
an X server (xvfb-run) with a sound server (scripts/start-pulseaudio.sh).

For each run the window starts on a fake parallel port, "LPT on" (Ctrl+L)
and the "Network" show (N) are switched on, and for SECONDS (default 10)
loopback UDP comes in: nothing (the anchor), a full E1.31 stream (44 packets
a second on each of the two universes the RGB panel takes, changing
pictures), and 10 000 bad packets a second (short, wrong vectors, wrong
universe, oversize, in turn) beside that stream. Each run prints one JSON
line: the CPU the program used (share of one core, from /proc), and the
refresh's figures over the same window from the port's log (the row
waits' error, the scans' period), with the packets sent.
"""
import json, os, random, signal, socket, subprocess, sys, tempfile, time

LAMPGRID, TOOLS = sys.argv[1], sys.argv[2]
SECONDS = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
TICK = os.sysconf('SC_CLK_TCK')


def e131(universe, seq, levels, cid=0x5A):
    n = len(levels)
    b = bytearray(126 + n)
    b[0:2] = (0x0010).to_bytes(2, 'big')
    b[4:16] = b'ASC-E1.17\0\0\0'
    b[16:18] = (0x7000 | (len(b) - 16)).to_bytes(2, 'big')
    b[18:22] = (4).to_bytes(4, 'big')
    b[22:38] = bytes([cid]) * 16
    b[38:40] = (0x7000 | (len(b) - 38)).to_bytes(2, 'big')
    b[40:44] = (2).to_bytes(4, 'big')
    b[44:52] = b'Bench   '
    b[108] = 100
    b[111] = seq
    b[113:115] = universe.to_bytes(2, 'big')
    b[115:117] = (0x7000 | (len(b) - 115)).to_bytes(2, 'big')
    b[117] = 2
    b[118] = 0xA1
    b[121:123] = (1).to_bytes(2, 'big')
    b[123:125] = (n + 1).to_bytes(2, 'big')
    b[126:] = bytes(levels)
    return bytes(b)


def bad_packets():
    good = e131(1, 1, [0] * 510)
    wrong_vector = bytearray(good)
    wrong_vector[43] = 3
    return [good[:60], bytes(wrong_vector), e131(9, 1, [0] * 510), e131(1, 1, [0] * 512) + b'\0' * 40]


def cpu_ticks(pid):
    with open(f'/proc/{pid}/stat') as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return int(fields[11]) + int(fields[12])


def send(port, seconds, stream, bad_per_second):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
    to = ('127.0.0.1', port)
    bads = bad_packets()
    start = time.monotonic()
    sent = {'pictures': 0, 'good': 0, 'bad': 0}
    seq = 0
    next_frame = start
    bad_due = start
    while time.monotonic() - start < seconds:
        now = time.monotonic()
        if stream and now >= next_frame:
            seq = (seq + 1) % 256
            rgb = [0] * 768
            lit = random.Random(seq).sample(range(256), 40)
            for p in lit:
                rgb[3 * p] = 255
            s.sendto(e131(1, seq, rgb[:510]), to)
            s.sendto(e131(2, seq, rgb[510:]), to)
            sent['pictures'] += 1
            sent['good'] += 2
            next_frame += 1 / 44
        if bad_per_second:
            # The bad packets come in bursts every millisecond, 10 each.
            while bad_due <= now:
                for k in range(bad_per_second // 1000):
                    s.sendto(bads[(sent['bad'] + k) % len(bads)], to)
                sent['bad'] += bad_per_second // 1000
                bad_due += 0.001
        time.sleep(0.0002)
    return sent


def run(name, stream, bad_per_second, shim, work):
    port_file = os.path.join(work, 'port0')
    log = os.path.join(work, ''.join(c if c.isalnum() else '_' for c in name) + '.log')
    open(port_file, 'w').close()
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(('127.0.0.1', 0))
    port = udp.getsockname()[1]
    udp.close()
    env = dict(os.environ, FAKE_PPDEV_PATH=port_file, FAKE_PPDEV_LOG=log, LAMPGRID_PORT=port_file,
               LD_PRELOAD=shim, XDG_CONFIG_HOME=os.path.join(work, 'config'),
               XDG_STATE_HOME=os.path.join(work, 'state'))
    proc = subprocess.Popen([LAMPGRID, '--input', f'e131://127.0.0.1:{port}/1'], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        for _ in range(100):
            time.sleep(0.1)
            found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid), '--name', '^LAMPGRID'],
                                   capture_output=True, text=True, timeout=20)
            if found.stdout.strip():
                window = found.stdout.split()[0]
                break
        if not window:
            raise RuntimeError('the window did not show')
        time.sleep(1.0)
        # Keys as typed (XTEST) into the window given the focus: there is no
        # window manager to activate it.
        subprocess.run(['xdotool', 'windowfocus', '--sync', window], capture_output=True, timeout=10)
        subprocess.run(['xdotool', 'key', 'ctrl+l'], check=True, timeout=10)
        time.sleep(0.5)
        subprocess.run(['xdotool', 'key', 'n'], check=True, timeout=10)
        time.sleep(1.0)
        t0 = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        c0 = cpu_ticks(proc.pid)
        sent = send(port, SECONDS, stream, bad_per_second) if (stream or bad_per_second) else (time.sleep(SECONDS) or {})
        c1 = cpu_ticks(proc.pid)
        t1 = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        # Closed as a user closes it, so the shim writes its log on the way out.
        subprocess.run(['xdotool', 'windowfocus', '--sync', window], capture_output=True, timeout=10)
        subprocess.run(['xdotool', 'key', 'ctrl+q'], timeout=10)
        proc.wait(timeout=20)
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=20)
    decoded = subprocess.run([sys.executable, os.path.join(TOOLS, 'scanstats.py'), log, str(t0), str(t1)],
                             capture_output=True, text=True)
    if decoded.returncode != 0:
        raise RuntimeError(f'{name}: the port log does not decode: {decoded.stderr.strip()[-300:]}')
    stats = json.loads(decoded.stdout)
    stats.pop('last_picture', None)
    cpu = (c1 - c0) / TICK / ((t1 - t0) / 1e9)
    print(json.dumps({'run': name, 'seconds': round((t1 - t0) / 1e9, 2), 'cpu_of_one_core': round(cpu, 3), 'sent': sent,
                      'scans': stats['scans'], 'period_ms_p50': stats['period_ms']['p50'],
                      'period_ms_p99': stats['period_ms']['p99'], 'in_16.0_16.5_pct': stats['in_16.0_16.5_pct'],
                      'row_err_us': stats['row_err_us'], 'rows_err_over_20us': stats['rows_err_over_20us']}))
    sys.stdout.flush()


def main():
    with tempfile.TemporaryDirectory() as work:
        shim = os.path.join(work, 'fakeppdev.so')
        subprocess.run(['cc', '-shared', '-fPIC', '-O2', '-o', shim, os.path.join(TOOLS, 'fakeppdev.c'), '-ldl', '-lpthread'],
                       check=True)
        run('no input', False, 0, shim, work)
        run('E1.31 44/s per universe', True, 0, shim, work)
        run('E1.31 and 10000 bad/s', True, 10000, shim, work)
        run('no input again', False, 0, shim, work)


main()
