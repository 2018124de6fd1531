"""Django admin's grant over HTTP, as a browser meets it: the peer served by gunicorn (Debian's,
one sync worker) on a free loopback port, a client that signs in through the login form and then,
for a user drawn at random over the whole list, reads the change form (untimed) and POSTs it with
one more permission, timed from the request's first byte to the whole answer read.

    PEER_DB=... python3 django_http.py --peer PEER --reps 20 --out FILE.json
"""
import argparse
import http.client
import json
import os
import random
import socket
import statistics
import subprocess
import sys
import time
from urllib.parse import urlencode


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Browser:
    """Cookies kept, one connection per request (a sync worker closes each one)."""

    def __init__(self, port):
        self.port, self.cookies = port, {}

    def request(self, method, path, body=None):
        headers = {'Host': 'localhost'}
        if self.cookies:
            headers['Cookie'] = '; '.join('%s=%s' % kv for kv in self.cookies.items())
        if body is not None:
            headers['Content-Type'] = 'application/x-www-form-urlencoded'
        start = time.perf_counter()
        conn = http.client.HTTPConnection('127.0.0.1', self.port)
        conn.request(method, path, body, headers)
        answer = conn.getresponse()
        content = answer.read()
        seconds = time.perf_counter() - start
        conn.close()
        for name, value in answer.getheaders():
            if name.lower() == 'set-cookie':
                key, _, rest = value.partition('=')
                self.cookies[key.strip()] = rest.split(';', 1)[0]
        return answer.status, content.decode('utf-8', 'replace'), seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--peer', required=True)
    parser.add_argument('--reps', type=int, default=20)
    parser.add_argument('--seed', type=int, default=39)
    parser.add_argument('--admin-user', default='admin')
    parser.add_argument('--admin-password', default='Peer-Bench-Pass-A1')
    parser.add_argument('--out', required=True)
    o = parser.parse_args()

    sys.path.insert(0, o.peer)
    os.environ.setdefault('DJANGO_SETTINGS_MODULE', 'peerproj.settings')
    import django
    django.setup()
    from django.contrib.auth.models import Permission, User
    from peerapp.management.commands.peerbench import form_pairs

    users = list(User.objects.filter(is_superuser=False).values_list('id', flat=True))
    perms = list(Permission.objects.order_by('id').values_list('id', flat=True))

    port = free_port()
    server = subprocess.Popen(
        ['gunicorn', '--workers', '1', '--worker-class', 'sync', '--bind', '127.0.0.1:%d' % port,
         '--chdir', o.peer, 'django.core.wsgi:get_wsgi_application()'],
        env=os.environ.copy(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 60
        while True:
            try:
                socket.create_connection(('127.0.0.1', port), timeout=1).close()
                break
            except OSError:
                if time.time() > deadline or server.poll() is not None:
                    raise SystemExit('gunicorn did not start')
                time.sleep(0.1)
        b = Browser(port)
        status, page, _ = b.request('GET', '/admin/login/?next=/admin/')
        login = dict(form_pairs(page, 'login-form'))
        login.update(username=o.admin_user, password=o.admin_password)
        status, _, _ = b.request('POST', '/admin/login/?next=/admin/', urlencode(login))
        if status != 302:
            raise SystemExit('sign-in refused: %d' % status)

        random.seed(o.seed)
        times = []
        for uid in random.sample(users, o.reps + 1):  # the first warms up
            url = '/admin/auth/user/%d/change/' % uid
            status, page, _ = b.request('GET', url)
            pairs = form_pairs(page, 'user_form')
            have = {int(v) for k, v in pairs if k == 'user_permissions'}
            pairs.append(('user_permissions', str(next(p for p in perms if p not in have))))
            pairs.append(('_save', 'Save'))
            status, _, seconds = b.request('POST', url, urlencode(pairs))
            if status != 302:
                raise SystemExit('grant refused: %d' % status)
            times.append(seconds * 1000)
        times = times[1:]
    finally:
        server.terminate()
        server.wait()
    with open(o.out, 'w') as f:
        json.dump({'median_ms': statistics.median(times), 'min_ms': min(times),
                   'max_ms': max(times), 'times_ms': times}, f)


if __name__ == '__main__':
    main()
