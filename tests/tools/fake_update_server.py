#!/usr/bin/env python3
"""A scripted stand-in for the makers' update server, for tests only.

Usage: fake_update_server.py SCENARIO.json LOG.jsonl
Binds 127.0.0.1 on a free port and prints the port on its first line. The
scenario file is read again for every request, so a test can change the
replies between calls:
  {"replies": {"/api/ver": {"status": 200, "body": "...", "chunks": 3,
                            "stall": 30}},
   "files": {"pkg.zip": {"base64": "...", "no_length": false,
                         "pieces": 50, "pace": 0.1}}}
Paths without a reply answer {"code":1}. A reply or file with "flood" never
ends: "body" sends an endless JSON text, "gzip" an endless gzip stream of
zeros (Content-Encoding: gzip), "length" an endless body after a length of
3 GB; a file with "flood" true sends endless bytes. A file with "pieces" is
sent in that many writes, "pace" seconds apart (a slow download). Every request is appended to the log
as one JSON line: method, path (with its query), headers in order, body
(latin-1 text) and, for multipart bodies, the parts.
"""
import base64
import email.parser
import json
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

scenario_path, log_path = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()


def scenario():
    with open(scenario_path, encoding="utf-8") as f:
        return json.load(f)


def multipart_parts(content_type, body):
    message = email.parser.BytesParser().parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    parts = []
    for part in message.get_payload():
        parts.append({"name": part.get_param("name", header="content-disposition"),
                      "filename": part.get_filename(),
                      "data": part.get_payload(decode=True).decode("latin-1")})
    return parts


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {"method": self.command, "path": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "body": body.decode("latin-1")}
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("multipart/"):
            entry["parts"] = multipart_parts(content_type, body)
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def answer(self):
        length = int(self.headers.get("Content-Length", 0) or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        plan = scenario()
        path = self.path.split("?", 1)[0]
        if path.startswith("/pkg/"):
            return self.send_file(plan.get("files", {}).get(path[5:]))
        reply = plan.get("replies", {}).get(path, {})
        if reply.get("flood"):
            return self.flood(reply["flood"])
        if reply.get("stall"):
            time.sleep(reply["stall"])
        data = reply.get("body", '{"code":1}').encode("utf-8")
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        # A reply in several writes, as a slow network delivers it.
        pieces = max(1, reply.get("chunks", 1))
        step = max(1, len(data) // pieces)
        for start in range(0, len(data), step):
            self.wfile.write(data[start:start + step])
            self.wfile.flush()
            if pieces > 1:
                time.sleep(0.05)

    def flood(self, kind):
        """Writes until the client goes away."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        if kind == "length":
            self.send_header("Content-Length", "3000000000")
        if kind == "gzip":
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Connection", "close")
        self.end_headers()
        zeros = bytes(1 << 20)
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        piece = b"a" * (1 << 16)
        try:
            if kind == "gzip":
                while True:
                    self.wfile.write(packer.compress(zeros) + packer.flush(zlib.Z_SYNC_FLUSH))
            self.wfile.write(b'{"code":1,"data":"')
            while True:
                self.wfile.write(piece)
        except OSError:
            self.close_connection = True

    def send_file(self, spec):
        if spec is not None and spec.get("flood"):
            return self.flood("body")
        if spec is None:
            page = b"<html><body>404 Not Found</body></html>"
            self.send_response(404)
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        data = base64.b64decode(spec.get("base64", ""))
        self.send_response(200)
        if not spec.get("no_length"):
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        pieces = max(1, spec.get("pieces", 1))
        step = max(1, -(-len(data) // pieces))
        try:
            for start in range(0, len(data), step):
                self.wfile.write(data[start:start + step])
                self.wfile.flush()
                if pieces > 1:
                    time.sleep(spec.get("pace", 0.05))
        except OSError:
            self.close_connection = True

    do_GET = answer
    do_POST = answer


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
