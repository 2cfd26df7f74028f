#!/usr/bin/python3
"""A throwaway SMTP server for the mail tests, on 127.0.0.1.

Serve:  smtp_sink.py serve --port P --maildir DIR [--starttls C K] [--smtps C K]
                         [--login USER PASS] [--login-plain]
Every delivered message lands in DIR/new (Maildir). A recipient whose local
part starts with "refuse" is refused with 550. With --login the server
demands a login (over TLS unless --login-plain) and accepts only USER/PASS.
Prints "READY <port>" once it listens; runs until stdin closes or it is
killed.

Dump:   smtp_sink.py dump --maildir DIR
Prints one JSON object per line for each delivered message, decoded by
Python's own mail parser: subject, body, from, to, reply_to, rcpt (the
envelope recipients), message_id, date, charset, cte.
"""

import argparse
import json
import mailbox
import ssl
import sys
import time
from email import message_from_bytes, policy


def serve(args):
    from aiosmtpd.controller import Controller
    from aiosmtpd.handlers import Mailbox
    from aiosmtpd.smtp import AuthResult

    class Handler(Mailbox):
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.lower().startswith("refuse"):
                return "550 5.1.1 mailbox unavailable"
            envelope.rcpt_tos.append(address)
            return "250 OK"

    kwargs = {}
    ssl_context = None
    if args.starttls:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.starttls[0], args.starttls[1])
        kwargs["tls_context"] = ctx
        kwargs["require_starttls"] = True
    if args.smtps:
        ssl_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ssl_context.load_cert_chain(args.smtps[0], args.smtps[1])
    if args.login:
        user, password = args.login[0].encode(), args.login[1].encode()

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = auth_data.login == user and auth_data.password == password
            return AuthResult(success=ok, handled=False)

        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = not args.login_plain
    controller = Controller(Handler(args.maildir), hostname="127.0.0.1", port=args.port,
                            ssl_context=ssl_context, server_hostname="sink.test", **kwargs)
    controller.start()
    print("READY %d" % args.port, flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    controller.stop()


def dump(args):
    box = mailbox.Maildir(args.maildir, create=False)
    rows = []
    for key in box.keys():
        raw = box.get_bytes(key)
        msg = message_from_bytes(raw, policy=policy.default)
        body = msg.get_body(preferencelist=("plain",))
        rows.append({
            "subject": str(msg["Subject"] or ""),
            "body": body.get_content() if body is not None else "",
            "from": str(msg["From"] or ""),
            "to": str(msg["To"] or ""),
            "reply_to": str(msg["Reply-To"] or ""),
            "rcpt": str(msg["X-RcptTo"] or ""),
            "message_id": str(msg["Message-ID"] or ""),
            "date": str(msg["Date"] or ""),
            "charset": msg.get_content_charset() or "",
            "cte": str(msg["Content-Transfer-Encoding"] or ""),
            "defects": len(msg.defects),
        })
    for row in rows:
        print(json.dumps(row, ensure_ascii=True))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("serve")
    s.add_argument("--port", type=int, required=True)
    s.add_argument("--maildir", required=True)
    s.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"))
    s.add_argument("--smtps", nargs=2, metavar=("CERT", "KEY"))
    s.add_argument("--login", nargs=2, metavar=("USER", "PASS"))
    s.add_argument("--login-plain", action="store_true")
    d = sub.add_parser("dump")
    d.add_argument("--maildir", required=True)
    args = parser.parse_args()
    if args.cmd == "serve":
        serve(args)
    else:
        dump(args)


if __name__ == "__main__":
    main()
