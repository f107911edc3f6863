#!/usr/bin/python3
"""A small SMTP server on 127.0.0.1 for the mail tests.

Prints "PORT <n>" once it listens, then serves until stdin closes or it is terminated. Every
delivered message is written to OUT/<n>.eml, with OUT/<n>.json holding what Python's email
parser reads from it: envelope, headers, text and attachments.

  smtpserver.py OUT [--smtps CERT KEY] [--starttls CERT KEY] [--login USER PASSWORD]
"""
import asyncio
import hashlib
import json
import os
import ssl
import sys
import threading
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult


class Keeper:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.out, "%03d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        # Line ends as a mail program sees them once the message is stored.
        content = envelope.original_content.replace(b"\r\n", b"\n")
        msg = BytesParser(policy=policy.default).parsebytes(content)
        body = msg.get_body(preferencelist=("plain",))
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "subject": str(msg["Subject"] or ""),
            "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] else [],
            "from": [a.addr_spec for a in msg["From"].addresses] if msg["From"] else [],
            "reply_to": [a.addr_spec for a in msg["Reply-To"].addresses] if msg["Reply-To"] else [],
            "has_bcc": "Bcc" in msg,
            "headers": list(msg.keys()),
            "text": body.get_content() if body is not None else "",
            "attachments": [
                {
                    "filename": part.get_filename(),
                    "sha256": hashlib.sha256(part.get_content()
                                             if isinstance(part.get_content(), bytes)
                                             else part.get_content().encode()).hexdigest(),
                }
                for part in msg.iter_attachments()
            ],
            "receipt_to": str(msg["Disposition-Notification-To"] or ""),
            "priority": str(msg["X-Priority"] or ""),
        }
        with open(base + ".json", "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False)
        return "250 OK"


def tls_context(cert, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    return ctx


def main():
    args = sys.argv[1:]
    out = args.pop(0)
    smtps = starttls = login = None
    while args:
        opt = args.pop(0)
        if opt == "--smtps":
            smtps = tls_context(args.pop(0), args.pop(0))
        elif opt == "--starttls":
            starttls = tls_context(args.pop(0), args.pop(0))
        elif opt == "--login":
            login = (args.pop(0).encode(), args.pop(0).encode())
    keeper = Keeper(out)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = login is not None and (auth_data.login, auth_data.password) == login
        return AuthResult(success=ok, handled=False)

    def factory():
        kwargs = {"hostname": "lumidex-test"}
        if starttls is not None:
            kwargs.update(tls_context=starttls, require_starttls=True)
        if login is not None:
            kwargs.update(authenticator=authenticate, auth_required=True,
                          auth_require_tls=smtps is None and starttls is not None)
        return SMTP(keeper, **kwargs)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(
        loop.create_server(factory, "127.0.0.1", 0, ssl=smtps))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    def wait_for_stdin():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_stdin, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
