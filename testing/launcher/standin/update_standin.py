#!/usr/bin/env python3
"""Stand-in for the update service, for tests only; standard library only.

    update_standin.py CONFIG.json

CONFIG: {"log": path of the request log (JSON lines),
         "login": ..., "password": ..., "application": "Brenmoor.exe",
         "version": "003", "exe": path of the file served as the new build,
         "endpoints": [{"mode": "normal", "tls": true, "cert": ..., "key": ...,
                        "redirect_to_endpoint": i, "length": n, "delay": s}, ...]}
Each endpoint listens on an ephemeral port of 127.0.0.1; the ports are printed
as one JSON list on stdout. The service runs until its stdin is closed.

Modes: normal (the reply rules), status500, status403, close_after_headers,
close_mid_body, delay, length (a body of exactly "length" bytes), declared (a
body of "length" bytes under the Content-Length headers listed in "declared",
then the connection closed), oversize (a chunked body without end), redirect
(302 to plain http on endpoint "redirect_to_endpoint").
"""
import http.server
import json
import ssl
import sys
import threading
import time
import urllib.parse

CONFIG = {}
PORTS = []
LOG_LOCK = threading.Lock()

DENIED = "Доступ запрещён: неверный логин или пароль"
BAD_REQUEST = "Неверный запрос"
UNKNOWN_APP = "Приложение не зарегистрировано"
NO_UPDATE = "Обновление не требуется"


def log_request(entry):
    with LOG_LOCK, open(CONFIG["log"], "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def older(version, current):
    try:
        return int(version, 10) < int(current, 10)
    except ValueError:
        return False


def make_handler(endpoint):
    mode = endpoint.get("mode", "normal")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, body, ctype="text/plain; charset=UTF-8"):
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            self.reply(405, b"")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            raw = self.rfile.read(length) if 0 <= length <= 1 << 20 else b""
            fields = urllib.parse.parse_qsl(raw.decode("latin-1"), keep_blank_values=True,
                                            encoding="utf-8")
            tls = self.connection.version() if hasattr(self.connection, "version") else None
            log_request({"method": "POST", "path": self.path, "headers": dict(self.headers),
                         "body": raw.decode("utf-8", "replace"), "fields": fields, "tls": tls})
            if self.path != "/ZQSER/juery.php":
                return self.reply(404, b"")
            if mode == "status500":
                return self.reply(500, b"")
            if mode == "status403":
                return self.reply(403, b"")
            if mode == "redirect":
                self.send_response(302)
                target = PORTS[endpoint["redirect_to_endpoint"]]
                self.send_header("Location", "http://127.0.0.1:%d/ZQSER/juery.php" % target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if mode == "delay":
                time.sleep(endpoint.get("delay", 60))
                return self.reply(200, NO_UPDATE.encode())
            if mode == "close_after_headers":
                self.send_response(200)
                self.send_header("Content-Length", "100000")
                self.end_headers()
                self.close_connection = True
                return
            if mode == "close_mid_body":
                self.send_response(200)
                self.send_header("Content-Length", "100000")
                self.end_headers()
                self.wfile.write(b"x" * 5000)
                self.close_connection = True
                return
            if mode == "length":
                return self.reply(200, b"A" * endpoint["length"], "application/octet-stream")
            if mode == "declared":
                self.send_response(200)
                for value in endpoint["declared"]:
                    self.send_header("Content-Length", value)
                self.end_headers()
                self.wfile.write(b"A" * endpoint["length"])
                self.close_connection = True
                return
            if mode == "oversize":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                chunk = b"%x\r\n%s\r\n" % (65536, b"z" * 65536)
                try:
                    for _ in range(16384):  # at most 1 GiB
                        self.wfile.write(chunk)
                except OSError:
                    pass
                self.close_connection = True
                return
            self.normal(fields)

        def normal(self, fields):
            ctype = self.headers.get("Content-Type", "")
            names = [n for n, _ in fields]
            if not ctype.startswith("application/x-www-form-urlencoded") or \
                    names[:3] != ["log", "psw", "text"]:
                return self.reply(400, b"")
            values = dict(fields)
            if values["log"] != CONFIG["login"] or values["psw"] != CONFIG["password"]:
                return self.reply(200, DENIED.encode())
            try:
                request = json.loads(values["text"])
                params = request["params"]
                app, version, _ = params["application"], params["version"], params["MAC"]
                if request["func"] != "NewExeVersion":
                    raise ValueError
            except (ValueError, KeyError, TypeError):
                return self.reply(200, BAD_REQUEST.encode())
            if app != CONFIG["application"]:
                return self.reply(200, UNKNOWN_APP.encode())
            if not older(str(version), CONFIG["version"]):
                return self.reply(200, NO_UPDATE.encode())
            with open(CONFIG["exe"], "rb") as f:
                self.reply(200, f.read(), "application/octet-stream")

    return Handler


def serve(endpoint):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(endpoint))
    server.daemon_threads = True
    if endpoint.get("tls", True):
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(endpoint["cert"], endpoint["key"])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        CONFIG.update(json.load(f))
    PORTS.extend(serve(e) for e in CONFIG["endpoints"])
    print(json.dumps(PORTS), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
