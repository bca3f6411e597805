#!/usr/bin/env python3
"""A mail server for the tests that answers as it is told (aiosmtpd).

STARTTLS with the test's certificate, required before MAIL; AUTH when --user is given. Each
message's end is answered from --answers in turn ("451": try later, "554": refused, "drop": the
connection is cut after the data, before any answer, "250" or nothing left: queued). --refuse
answers 550 to RCPT TO for that address. A queued message goes to FOLDER/mail/<n>.eml whole
(written under another name, then renamed). The port it listens on is written to FOLDER/port
once it listens; every answer to a message's end is appended to FOLDER/answers.
"""
import argparse
import asyncio
import os
import signal
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Handler:
    def __init__(self, options):
        self.options = options
        self.answers = [a for a in options.answers.split(",") if a]
        self.queued = 0
        os.makedirs(os.path.join(options.folder, "mail"), exist_ok=True)

    def note(self, answer):
        with open(os.path.join(self.options.folder, "answers"), "a") as log:
            log.write(answer + "\n")

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.options.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 Ok"

    async def handle_DATA(self, server, session, envelope):
        answer = self.answers.pop(0) if self.answers else "250"
        if self.options.slow:
            await asyncio.sleep(self.options.slow)
        self.note(answer)
        if answer == "drop":
            server.transport.abort()
            return "421 4.3.0 closing"
        if answer == "451":
            return "451 4.3.0 Error: queue file write error"
        if answer == "554":
            return "554 5.7.1 Message rejected: spam"
        self.queued += 1
        name = "Q%04d" % self.queued
        mail = os.path.join(self.options.folder, "mail")
        with open(os.path.join(mail, "." + name), "wb") as out:
            out.write(b"X-Envelope-To: " + ",".join(envelope.rcpt_tos).encode() + b"\r\n")
            out.write(envelope.original_content)
        os.rename(os.path.join(mail, "." + name), os.path.join(mail, name + ".eml"))
        return "250 2.0.0 Ok: queued as " + name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--answers", default="")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--slow", type=float, default=0)
    options = parser.parse_args()

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(options.cert, options.key)

    def authenticate(server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and data.login.decode() == options.user and
              data.password.decode() == options.password)
        # Not handled here: the server answers 235 or 535 itself.
        return AuthResult(success=ok, handled=False)

    handler = Handler(options)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def session():
        return SMTP(handler, hostname="localhost", tls_context=context, require_starttls=True,
                    auth_required=bool(options.user), auth_require_tls=True,
                    authenticator=authenticate if options.user else None, decode_data=False)

    server = loop.run_until_complete(loop.create_server(session, "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]
    with open(os.path.join(options.folder, ".port"), "w") as out:
        out.write(str(port))
    os.rename(os.path.join(options.folder, ".port"), os.path.join(options.folder, "port"))
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()


if __name__ == "__main__":
    main()
