# A local HTTP server for the download tests: prints its port, then serves
#   /stats         the number of requests for each other path, "path count" lines
#   /slow          answers after 30 seconds
#   /huge          an endless body
#   anything else  "content of <path>"
import http.server
import sys
import threading
import time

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
