#!/usr/bin/env bash
# A private Postfix for the tests, on loopback, in a folder of its own: its own configuration,
# queue and log, STARTTLS required with a certificate made here, every address of example.com
# delivered to the maildir FOLDER/maildir/all/ through a virtual mailbox (its Delivered-To
# header names the recipient).
#   postfix.sh start FOLDER   prints the port it listens on once it accepts connections
#   postfix.sh stop FOLDER
# Needs root (Postfix drops to its own user) and Debian's postfix.
set -euo pipefail
command=$1
folder=$(realpath -m "$2")

stop() {
    [ -f "$folder/conf/main.cf" ] && postfix -c "$folder/conf" stop >/dev/null 2>&1 || true
}

if [ "$command" = stop ]; then
    stop
    exit 0
fi
[ "$(id -u)" -eq 0 ] || { echo "postfix.sh: needs root" >&2; exit 1; }
command -v postfix >/dev/null || { echo "postfix.sh: postfix is not installed" >&2; exit 1; }

# Postfix's own user must reach its queue: every folder above it searchable by others.
above=$folder
while [ "$above" != / ]; do
    above=$(dirname "$above")
    [ -d "$above" ] || continue
    [ $((0$(stat -c %a "$above") & 1)) -eq 1 ] ||
        { echo "postfix.sh: $above is not searchable by others (chmod o+x)" >&2; exit 1; }
done

mkdir -p "$folder/conf" "$folder/queue" "$folder/data" "$folder/maildir"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$folder/conf/key.pem" -out "$folder/conf/cert.pem" 2>/dev/null
chmod 0600 "$folder/conf/key.pem"
cp "$folder/conf/cert.pem" "$folder/ca.pem"
# The virtual mailboxes belong to nobody; the folder above them must let Postfix through.
chown nobody:nogroup "$folder/maildir"
chmod 0755 "$folder" "$folder/maildir"
chown postfix "$folder/data"

# A port picked now: a free one, taken again when another process took it meanwhile.
for attempt in 1 2 3 4 5 6 7 8; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat >"$folder/conf/main.cf" <<MAIN
compatibility_level = 3.6
queue_directory = $folder/queue
data_directory = $folder/data
maillog_file = $folder/maillog
maillog_file_prefixes = $folder
mail_owner = postfix
setgid_group = postdrop
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
myhostname = mail.test.invalid
mydomain = test.invalid
myorigin = test.invalid
mydestination =
relayhost =
mynetworks = 127.0.0.0/8
alias_maps =
alias_database =
local_recipient_maps =
smtputf8_enable = no
biff = no
smtpd_tls_cert_file = $folder/conf/cert.pem
smtpd_tls_key_file = $folder/conf/key.pem
smtpd_tls_security_level = encrypt
smtpd_relay_restrictions = permit_mynetworks, reject_unauth_destination
virtual_mailbox_domains = example.com
virtual_mailbox_base = $folder/maildir
virtual_mailbox_maps = static:all/
virtual_uid_maps = static:$(id -u nobody)
virtual_gid_maps = static:$(getent group nogroup | cut -d: -f3)
virtual_minimum_uid = 100
MAIN
    cat >"$folder/conf/master.cf" <<MASTER
127.0.0.1:$port inet n - n - - smtpd
pickup    unix  n - n 60   1 pickup
cleanup   unix  n - n -    0 cleanup
qmgr      unix  n - n 300  1 qmgr
tlsmgr    unix  - - n 1000? 1 tlsmgr
rewrite   unix  - - n -    - trivial-rewrite
bounce    unix  - - n -    0 bounce
defer     unix  - - n -    0 bounce
trace     unix  - - n -    0 bounce
verify    unix  - - n -    1 verify
flush     unix  n - n 1000? 0 flush
proxymap  unix  - - n -    - proxymap
smtp      unix  - - n -    - smtp
relay     unix  - - n -    - smtp
showq     unix  n - n -    - showq
error     unix  - - n -    - error
retry     unix  - - n -    - error
discard   unix  - - n -    - discard
local     unix  - n n -    - local
virtual   unix  - n n -    - virtual
lmtp      unix  - - n -    - lmtp
anvil     unix  - - n -    1 anvil
scache    unix  - - n -    1 scache
postlog   unix-dgram n - n - 1 postlogd
MASTER
    stop
    if postfix -c "$folder/conf" start >"$folder/start.log" 2>&1; then
        # Listening once master has bound the port; a port another process has is no start.
        for _ in $(seq 1 100); do
            if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 1).close()" 2>/dev/null; then
                echo "$port"
                exit 0
            fi
            sleep 0.1
        done
    fi
    stop
done
echo "postfix.sh: Postfix did not start; see $folder/start.log and $folder/maillog" >&2
exit 1
