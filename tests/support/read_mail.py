#!/usr/bin/env python3
"""Reads a delivered message as a mail client does: prints its headers decoded and its body as
JSON, and writes its attachment to OUT. Usage: read_mail.py MESSAGE OUT"""
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as source:
    message = email.message_from_binary_file(source, policy=email.policy.default)
shown = {name: str(message[name]) for name in ("From", "Reply-To", "To", "Subject",
                                               "Message-ID", "X-Envelope-To", "Delivered-To")
         if message[name] is not None}
body = message.get_body(preferencelist=("plain",))
shown["body"] = body.get_content().replace("\r\n", "\n") if body is not None else None
attachments = list(message.iter_attachments())
shown["attachments"] = len(attachments)
if attachments:
    shown["filename"] = attachments[0].get_filename()
    shown["content_type"] = attachments[0].get_content_type()
    with open(sys.argv[2], "wb") as out:
        out.write(attachments[0].get_payload(decode=True))
print(json.dumps(shown, ensure_ascii=False))
