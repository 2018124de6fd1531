#!/usr/bin/env bash
# Our demo against the Django admin peer on the same data shape, size by size, and the ratio:
#   bash bench/peer/compare.sh                 # 1,000, 10,000 and 100,000 users
#   NS="1000 10000" bash bench/peer/compare.sh
# Ours: build-bench/bench/demo_http_bench (the demo in its own process, timed over loopback
# HTTP). Django: the peer's own in-process figures (peerbench), pages (a) all users, (e) the
# change-form POST that grants one permission (also the peer of a revoke, a group membership
# removed and a rename, which Django makes through the same form), (f) the password-change page.
# FIT_100000=1 takes Django's 100,000-user figures from a straight line through 10,000 and
# 50,000 instead of seeding 100,000 users. Results stay in $OUT (a temporary folder by default).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PEER="${PEER:-$ROOT/../shared/peers/django}"
NS="${NS:-1000 10000 100000}"
OUT="${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/kav-peer-compare.XXXXXX")}"
mkdir -p "$OUT"
PY=/usr/bin/python3  # Debian's, which sees python3-django

# python3-django from Debian, installed as scripts/setup.sh installs packages.
status=$(dpkg-query -W -f='${Status}' python3-django 2>/dev/null || true)
if [[ "$status" != "install ok installed" ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian package. Run as root: apt-get update && apt-get install -y python3-django" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends python3-django >/dev/null
fi
[[ -f "$PEER/manage.py" ]] || { echo "no Django peer at $PEER (set PEER)" >&2; exit 1; }

bash "$ROOT/scripts/setup.sh"
[[ -f "$ROOT/build-bench/build.ninja" ]] ||
  cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAV_BENCH=ON >/dev/null
cmake --build "$ROOT/build-bench" --target demo_http_bench >/dev/null

django() {  # N: seed a private database and run the peer's measurement
  local n=$1
  (
    cd "$PEER"
    export DJANGO_SETTINGS_MODULE=peerproj.settings PYTHONHASHSEED=0
    export PYTHONPYCACHEPREFIX="$OUT/pycache" PEER_DB="$OUT/django-N$n.sqlite3"
    rm -f "$PEER_DB"
    "$PY" manage.py migrate --run-syncdb -v 0
    "$PY" manage.py peerseed --users "$n" --groups 100 --perms 500 \
      --user-perms 5 --user-groups 2 --group-perms 10 --seed 42 >/dev/null
    "$PY" manage.py peerbench --reps 7 --reps-all 5 --label "N=$n" \
      --out "$OUT/django-N$n.json" >/dev/null
    rm -f "$PEER_DB"
  )
}

for n in $NS; do
  echo "== $n users: ours" >&2
  "$ROOT/build-bench/bench/demo_http_bench" --benchmark_filter="/$n/" \
    --benchmark_out="$OUT/ours-N$n.json" --benchmark_out_format=json >/dev/null
  if [[ "$n" == 100000 && "${FIT_100000:-0}" == 1 ]]; then
    for m in 10000 50000; do
      [[ -f "$OUT/django-N$m.json" ]] || { echo "== $m users: Django (for the fit)" >&2; django $m; }
    done
  else
    echo "== $n users: Django" >&2
    django "$n"
  fi
done

"$PY" - "$OUT" $NS <<'PYEOF'
import json, sys
out, sizes = sys.argv[1], [int(n) for n in sys.argv[2:]]
figures = [('open the administration page', 'BM_OpenSecuritySettings', 'a', 0.05),
           ('grant one permission', 'BM_Grant', 'e', 0.2),
           # Django changes a user's permissions, groups and name through the same form POST.
           ('revoke one permission', 'BM_Revoke', 'e', 0.2),
           ('remove a member from a group', 'BM_RemoveMember', 'e', 0.2),
           ('rename a user', 'BM_RenameUser', 'e', 0.2),
           ('open change password', 'BM_OpenChangePassword', 'f', 0.1)]

def ours(n, bench):
    runs = json.load(open(f'{out}/ours-N{n}.json'))['benchmarks']
    return next(r['real_time'] for r in runs
                if r['name'].startswith(f'{bench}/{n}/') and r.get('aggregate_name') == 'median')

def django(n, page):
    try:
        results = json.load(open(f'{out}/django-N{n}.json'))['results']
        return next(r['median_ms'] for r in results if r['id'] == page), ''
    except FileNotFoundError:  # 100,000 on the line through 10,000 and 50,000
        a, b = django(10000, page)[0], django(50000, page)[0]
        return a + (b - a) * (n - 10000) / 40000, ' (fit)'

print('| figure | users | ours ms | Django ms | ours / Django | goal |')
print('|---|---:|---:|---:|---:|---:|')
for what, bench, page, goal in figures:
    for n in sizes:
        mine = ours(n, bench)
        theirs, note = django(n, page)
        ratio = mine / theirs
        print(f'| {what} | {n:,} | {mine:.2f} | {theirs:.2f}{note} | {ratio:.3f} | '
              f'<= {goal} {"met" if ratio <= goal else "NOT met"} |')
PYEOF
echo "results in $OUT" >&2
