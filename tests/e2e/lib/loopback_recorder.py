#!/usr/bin/env python3
"""A loopback HTTP server for end-to-end tests that records requests byte for byte.

    loopback_recorder.py DIR

Listens on 127.0.0.1 at a free port and writes the port to DIR/port. Every
connection's request (the header block, the body its Content-Length
announces, and whatever else arrives within a moment after it) is saved as
DIR/request-N.bin, then the server answers "200 OK" and closes. It runs
until it is killed.
"""
import os
import socket
import sys
import threading

REPLY = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, _ = data.partition(b"\r\n\r\n")
    want = len(head) + 4
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            want += int(value.strip())
    while len(data) < want:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    # Bytes sent after the announced body (a trailing line end) belong to
    # the record too.
    conn.settimeout(0.3)
    try:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    return data


def main():
    folder = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    count = [0]
    lock = threading.Lock()

    def serve(conn):
        with conn:
            data = read_request(conn)
            with lock:
                count[0] += 1
                name = os.path.join(folder, "request-%d.bin" % count[0])
            with open(name + ".part", "wb") as out:
                out.write(data)
            os.rename(name + ".part", name)
            try:
                conn.sendall(REPLY)
            except OSError:
                pass

    with open(os.path.join(folder, "port.part"), "w") as out:
        out.write(str(server.getsockname()[1]))
    os.rename(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
