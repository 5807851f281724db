#!/usr/bin/env python3
"""Loopback HTTP/1.1 server for the engine's HTTP client tests. Binds 127.0.0.1 on a free port
and prints the port on its first output line. Keep-alive is on (HTTP/1.1 with Content-Length),
so connection reuse can be observed.

  GET  /bytes/N[?chunk=C&pause_ms=P&cut=K]  N bytes (i % 251), sent C bytes at a time, P ms
                                      apart; with cut, the connection is closed after K bytes
  GET  /status/CODE                   that status with the body "status CODE"
  GET  /hang                          headers never come (time-out tests)
  GET  /file/NAME                     a file from the folder given as argv[1]
  POST /echo                          "<content-type>\\n<body>"
"""
import os
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, ctype="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = urllib.parse.parse_qs(url.query)
        parts = url.path.strip("/").split("/", 1)
        if parts[0] == "bytes":
            n = int(parts[1])
            chunk = int(q.get("chunk", ["65536"])[0])
            pause = int(q.get("pause_ms", ["0"])[0]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(n))
            self.end_headers()
            cut = min(n, int(q.get("cut", [str(n)])[0]))
            data = bytes(i % 251 for i in range(cut))
            for i in range(0, cut, chunk):
                self.wfile.write(data[i:i + chunk])
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
            if cut < n:
                self.close_connection = True  # the rest of the promised length never comes
        elif parts[0] == "status":
            code = int(parts[1])
            self.send_body(code, ("status %d" % code).encode(), "text/plain")
        elif parts[0] == "hang":
            time.sleep(30)
        elif parts[0] == "file":
            path = os.path.join(sys.argv[1], os.path.basename(parts[1]))
            if os.path.isfile(path):
                self.send_body(200, open(path, "rb").read())
            else:
                self.send_body(404, b"no such file", "text/plain")
        else:
            self.send_body(404, b"unknown path", "text/plain")

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n)
        self.send_body(200, (self.headers.get("Content-Type", "") + "\n").encode() + body)


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()
