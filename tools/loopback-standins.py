#!/usr/bin/env python3
"""Occupies the loopback ports a Kernova run may meet on a shared machine.

  127.0.0.1:48850  Kernova's own connector port, held as another Kernova would
  127.0.0.1:7979   a Drawvane stand-in: answers every control request and
                   reports a document of --fonts missing fonts to whoever asks
  127.0.0.1:6767   Affinity's MCP port, held and never answered

The suite must pass with these running beside it: a program under test that
connects to 7979 is not isolated. Every connection is printed, so a run can
be checked afterwards for who came (the connecting process is named when it
can be found). Stop it with Ctrl-C or SIGTERM.

  tools/loopback-standins.py [--fonts 1000] [--log FILE]
"""

import argparse
import json
import os
import selectors
import signal
import socket
import sys
import time


def document_fonts_reply(request_id, count):
    fonts = [{"family": f"Standin Family {i:04d}", "style": "Regular",
              "postscript": f"StandinFamily{i:04d}-Regular", "missing": True}
             for i in range(count)]
    return {"id": request_id, "ok": True,
            "result": {"title": "Stand-in Artboard", "nodes": [
                {"kind": "Text", "fontFamily": f["family"], "fontStyle": f["style"],
                 "postscript": f["postscript"], "missing": True} for f in fonts]}}


def peer_process(port):
    """The process holding the client end (127.0.0.1:port) of a connection, as "pid command"."""
    inode = None
    try:
        with open("/proc/net/tcp") as table:
            for row in table.readlines()[1:]:
                fields = row.split()
                if int(fields[1].split(":")[1], 16) == port:
                    inode = fields[9]
                    break
    except OSError:
        return "?"
    if inode is None:
        return "?"
    target = f"socket:[{inode}]"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.readlink(f"/proc/{pid}/fd/{fd}") == target:
                    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                        command = " ".join(cmdline.read().replace(b"\0", b" ").decode(errors="replace").split())
                    return f"{pid} {command[:200]}"
        except OSError:
            continue
    return "?"


def reply_to(line, count):
    try:
        request = json.loads(line)
    except ValueError:
        return None
    if not isinstance(request, dict) or not isinstance(request.get("id"), int):
        return None
    params = request.get("params") if isinstance(request.get("params"), dict) else {}
    if request.get("method") == "engine.execute" and params.get("command") == "text.fonts":
        return document_fonts_reply(request["id"], count)
    return {"id": request["id"], "ok": True, "result": {}}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", type=int, default=1000, help="missing fonts in the Drawvane document")
    parser.add_argument("--log", help="also append the connection log to this file")
    args = parser.parse_args()
    log_file = open(args.log, "a", buffering=1) if args.log else None

    def note(text):
        line = f"{time.strftime('%H:%M:%S')} {text}"
        print(line, flush=True)
        if log_file:
            log_file.write(line + "\n")

    selector = selectors.DefaultSelector()
    roles = {48850: "kernova", 7979: "drawvane", 6767: "affinity"}
    for port, role in roles.items():
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            server.bind(("127.0.0.1", port))
        except OSError as error:
            sys.exit(f"cannot listen on 127.0.0.1:{port}: {error}")
        server.listen(64)
        server.setblocking(False)
        selector.register(server, selectors.EVENT_READ, ("listen", role, None))
    note("listening on 127.0.0.1:48850, :7979 and :6767")

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))
    while not stopping:
        for key, _ in selector.select(timeout=0.5):
            kind, role, buffer = key.data
            if kind == "listen":
                peer, address = key.fileobj.accept()
                peer.setblocking(True)
                peer.settimeout(10)
                note(f"{role}: connection from {address[0]}:{address[1]} by {peer_process(address[1])}")
                selector.register(peer, selectors.EVENT_READ, ("peer", role, bytearray()))
                continue
            peer = key.fileobj
            try:
                data = peer.recv(65536)
            except OSError:
                data = b""
            if not data:
                note(f"{role}: connection closed")
                selector.unregister(peer)
                peer.close()
                continue
            if role != "drawvane":
                continue
            buffer.extend(data)
            while b"\n" in buffer:
                line, _, rest = bytes(buffer).partition(b"\n")
                buffer[:] = rest
                reply = reply_to(line, args.fonts)
                if reply is None:
                    continue
                try:
                    peer.sendall((json.dumps(reply) + "\n").encode())
                except OSError:
                    break
    note("stopped")


if __name__ == "__main__":
    main()
