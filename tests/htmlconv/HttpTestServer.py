# A local HTTP server for the download tests: prints its port, then serves
#   /stats         the number of requests for each other path, "path count" lines
#   /slow          answers after 30 seconds
#   /huge          an endless body
#   .../red.png    a PNG picture of 4 x 3 red pixels, made here
#   anything else  "content of <path>"
import http.server
import struct
import sys
import threading
import time
import zlib

def red_png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


counts = {}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/stats":
            with lock:
                body = "".join("%s %d\n" % item for item in sorted(counts.items())).encode()
            self.reply(body)
            return
        with lock:
            counts[self.path] = counts.get(self.path, 0) + 1
        if self.path == "/slow":
            time.sleep(30)
            self.reply(b"late")
        elif self.path == "/huge":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            chunk = b"x" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif self.path.endswith("/red.png"):
            self.reply(red_png(4, 3))
        elif self.path == "/missing":
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.reply(("content of %s" % self.path).encode())

    def reply(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
server.serve_forever()
