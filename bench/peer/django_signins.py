"""Django admin's sign-ins per second from 1, 4 and 16 clients at once, beside signin_bench: the
peer served by gunicorn (Debian's, sync workers, one per core) on a seeded private database and
a free loopback port. Each client signs in through the login form as a staff user of its own and
signs out again, on a new cookie jar each time, as signin_bench's clients do.

    python3 django_signins.py --peer PEER [--users 1000] [--seconds 10] [--clients 1 4 16]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time
from urllib.parse import urlencode

sys.dont_write_bytecode = True  # nothing left in the peer's folder or ours
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from django_http import Browser, free_port  # noqa: E402

SEEDED_PASSWORD = 'Seeded-User-Pass-9'  # the peer's seeding gives every user this one


def seed(peer, env, users):
    for command in (['migrate', '--run-syncdb', '-v', '0'],
                    ['peerseed', '--users', str(users), '--groups', '100', '--perms', '500',
                     '--user-perms', '5', '--user-groups', '2', '--group-perms', '10',
                     '--seed', '42']):
        subprocess.run([sys.executable, 'manage.py'] + command, cwd=peer, env=env, check=True,
                       stdout=subprocess.DEVNULL)


def start(peer, env, workers):
    port = free_port()
    server = subprocess.Popen(
        ['gunicorn', '--workers', str(workers), '--worker-class', 'sync',
         '--bind', '127.0.0.1:%d' % port, '--chdir', peer,
         'django.core.wsgi:get_wsgi_application()'],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while True:
        try:
            Browser(port).request('GET', '/admin/login/')
            return server, port
        except OSError:
            if time.time() > deadline or server.poll() is not None:
                server.terminate()
                raise SystemExit('gunicorn did not start')
            time.sleep(0.2)


def sign_in_and_out(port, user, form_pairs):
    b = Browser(port)
    _, page, _ = b.request('GET', '/admin/login/?next=/admin/')
    login = dict(form_pairs(page, 'login-form'))
    login.update(username=user, password=SEEDED_PASSWORD)
    status, _, _ = b.request('POST', '/admin/login/?next=/admin/', urlencode(login))
    if status != 302:
        raise RuntimeError('sign-in of %s refused: %d' % (user, status))
    b.request('GET', '/admin/logout/')


def sign_ins_per_second(port, clients, seconds, width, form_pairs):
    counts, errors = [0] * clients, []
    stop = time.perf_counter() + seconds

    def client(k):
        user = 'user%0*d' % (width, 10 * k)  # every tenth seeded user is staff
        try:
            while time.perf_counter() < stop:
                sign_in_and_out(port, user, form_pairs)
                counts[k] += 1
        except Exception as e:  # reported, and the figure is not given
            errors.append(str(e))

    threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
    begun = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise SystemExit(errors[0])
    return sum(counts) / (time.perf_counter() - begun)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--peer', required=True)
    parser.add_argument('--users', type=int, default=1000)
    parser.add_argument('--seconds', type=float, default=10)
    parser.add_argument('--clients', type=int, nargs='+', default=[1, 4, 16])
    parser.add_argument('--workers', type=int, default=os.cpu_count())
    o = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix='kav-peer-signins.') as folder:
        env = dict(os.environ, DJANGO_SETTINGS_MODULE='peerproj.settings', PYTHONHASHSEED='0',
                   PYTHONPYCACHEPREFIX=os.path.join(folder, 'pycache'),
                   PEER_DB=os.path.join(folder, 'peer.sqlite3'))
        seed(o.peer, env, o.users)
        os.environ.update(env)
        sys.path.insert(0, o.peer)
        import django
        django.setup()
        from peerapp.management.commands.peerbench import form_pairs

        server, port = start(o.peer, env, o.workers)
        try:
            width = max(5, len(str(o.users)))
            print('Django admin under gunicorn, %d sync workers, %d users' % (o.workers, o.users))
            for clients in o.clients:
                rate = sign_ins_per_second(port, clients, o.seconds, width, form_pairs)
                print('sign-ins/django/clients:%d %.1f/s' % (clients, rate), flush=True)
        finally:
            server.terminate()
            server.wait()


if __name__ == '__main__':
    main()
