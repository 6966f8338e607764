#!/usr/bin/env python3
"""A delaying UDP relay in user space, independent of the game's code: it carries datagrams
between one client and a server, each way late by DELAY ms plus a uniform draw of up to JITTER ms
(so later datagrams overtake earlier ones), and loses LOSS percent of them. Prints the port it
listens on, runs for SECONDS, then prints what it carried.

  bench/relay.py --to 127.0.0.1:47800 --delay 80 --jitter 20 --loss 2 --seconds 200
"""
import argparse
import heapq
import random
import select
import socket
import sys
import time


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--listen', type=int, default=0, help='port to listen on (0: any free one)')
    ap.add_argument('--to', required=True, help='HOST:PORT of the server')
    ap.add_argument('--delay', type=float, default=0)
    ap.add_argument('--jitter', type=float, default=0)
    ap.add_argument('--loss', type=float, default=0, help='percent of datagrams lost, each way')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--seconds', type=float, default=600)
    a = ap.parse_args()
    host, port = a.to.rsplit(':', 1)
    server = (host, int(port))
    rnd = random.Random(a.seed)
    front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # the client sends here
    front.bind(('127.0.0.1', a.listen))
    back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)   # the server is reached from here
    back.bind(('127.0.0.1', 0))
    print(front.getsockname()[1], flush=True)
    client = None
    queue = []  # (due, order, to_server, bytes)
    order = carried = lost = 0
    end = time.monotonic() + a.seconds
    while time.monotonic() < end:
        now = time.monotonic()
        wait = 0.05 if not queue else max(0.0, queue[0][0] - now)
        ready, _, _ = select.select([front, back], [], [], min(wait, 0.05))
        now = time.monotonic()
        for s in ready:
            data, sender = s.recvfrom(65536)
            to_server = s is front
            if to_server:
                client = sender
            elif sender != server:
                continue
            if rnd.random() * 100 < a.loss:
                lost += 1
                continue
            due = now + (a.delay + rnd.random() * a.jitter) / 1000
            heapq.heappush(queue, (due, order, to_server, data))
            order += 1
        while queue and queue[0][0] <= time.monotonic():
            _, _, to_server, data = heapq.heappop(queue)
            if to_server:
                back.sendto(data, server)
            elif client:
                front.sendto(data, client)
            carried += 1
    print(f'carried {carried}, lost {lost}', flush=True)


if __name__ == '__main__':
    sys.exit(main())
