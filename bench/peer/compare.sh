#!/usr/bin/env bash
# Our demo against the Django admin peer on the same data shape, size by size, and the ratio:
#   bash bench/peer/compare.sh                 # 1,000, 10,000 and 100,000 users
#   NS="1000 10000" bash bench/peer/compare.sh
# Ours: build-bench/bench/demo_http_bench (the demo in its own process, timed over loopback
# HTTP). Django: (e) the change-form POST that grants one permission to a user drawn at random,
# over HTTP under gunicorn (Debian's, one sync worker; django_http.py), also the peer of a revoke,
# a group membership removed and a rename, which Django makes through the same form; and the
# peer's own in-process figures (peerbench) for pages (a) all users and (f) the password-change
# page. ROUNDS (default 3) repeats the whole, ours and Django's size by size in each round; the
# table gives each figure's range over the rounds, the ratio taken within each round.
# FIT_100000=1 takes Django's 100,000-user figures from a straight line through 10,000 and
# 50,000 instead of seeding 100,000 users. Results stay in $OUT (a temporary folder by default).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PEER="${PEER:-$ROOT/../shared/peers/django}"
NS="${NS:-1000 10000 100000}"
ROUNDS="${ROUNDS:-3}"
OUT="${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/kav-peer-compare.XXXXXX")}"
mkdir -p "$OUT"
PY=/usr/bin/python3  # Debian's, which sees python3-django

# python3-django and gunicorn from Debian, installed as scripts/setup.sh installs packages.
missing=()
for package in python3-django gunicorn; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages. Run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[[ -f "$PEER/manage.py" ]] || { echo "no Django peer at $PEER (set PEER)" >&2; exit 1; }

bash "$ROOT/scripts/setup.sh"
[[ -f "$ROOT/build-bench/build.ninja" ]] ||
  cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAV_BENCH=ON >/dev/null
cmake --build "$ROOT/build-bench" --target demo_http_bench >/dev/null

django() {  # N ROUND: seed a private database and run the peer's measurements
  local n=$1 r=$2
  (
    cd "$PEER"
    export DJANGO_SETTINGS_MODULE=peerproj.settings PYTHONHASHSEED=0
    export PYTHONPYCACHEPREFIX="$OUT/pycache" PEER_DB="$OUT/django-N$n.sqlite3"
    rm -f "$PEER_DB"
    "$PY" manage.py migrate --run-syncdb -v 0
    "$PY" manage.py peerseed --users "$n" --groups 100 --perms 500 \
      --user-perms 5 --user-groups 2 --group-perms 10 --seed 42 >/dev/null
    "$PY" manage.py peerbench --reps 7 --reps-all 5 --label "N=$n" \
      --out "$OUT/django-N$n-r$r.json" >/dev/null
    "$PY" "$ROOT/bench/peer/django_http.py" --peer "$PEER" --reps 20 \
      --out "$OUT/django-http-N$n-r$r.json"
    rm -f "$PEER_DB"
  )
}

for r in $(seq "$ROUNDS"); do
  for n in $NS; do
    echo "== round $r, $n users: ours" >&2
    "$ROOT/build-bench/bench/demo_http_bench" --benchmark_filter="/$n/" \
      --benchmark_out="$OUT/ours-N$n-r$r.json" --benchmark_out_format=json >/dev/null
    if [[ "$n" == 100000 && "${FIT_100000:-0}" == 1 ]]; then
      for m in 10000 50000; do
        [[ -f "$OUT/django-N$m-r$r.json" ]] || { echo "== $m users: Django (for the fit)" >&2; django $m $r; }
      done
    else
      echo "== round $r, $n users: Django" >&2
      django "$n" "$r"
    fi
  done
done

"$PY" - "$OUT" "$ROUNDS" $NS <<'PYEOF'
import json, sys
out, rounds, sizes = sys.argv[1], int(sys.argv[2]), [int(n) for n in sys.argv[3:]]
figures = [('open the administration page', 'BM_OpenSecuritySettings', 'a', 0.05),
           ('grant one permission', 'BM_Grant', 'e', 0.2),
           # Django changes a user's permissions, groups and name through the same form POST.
           ('revoke one permission', 'BM_Revoke', 'e', 0.2),
           ('remove a member from a group', 'BM_RemoveMember', 'e', 0.2),
           ('rename a user', 'BM_RenameUser', 'e', 0.2),
           ('open change password', 'BM_OpenChangePassword', 'f', 0.1)]

def ours(n, bench, r):
    runs = json.load(open(f'{out}/ours-N{n}-r{r}.json'))['benchmarks']
    return next(r['real_time'] for r in runs
                if r['name'].startswith(f'{bench}/{n}/') and r.get('aggregate_name') == 'median')

# The grant and the writes Django makes through the same form: over HTTP; pages: in process.
def django(n, page, r):
    try:
        if page == 'e':
            return json.load(open(f'{out}/django-http-N{n}-r{r}.json'))['median_ms'], ''
        results = json.load(open(f'{out}/django-N{n}-r{r}.json'))['results']
        return next(x['median_ms'] for x in results if x['id'] == page), ''
    except FileNotFoundError:  # 100,000 on the line through 10,000 and 50,000
        a, b = django(10000, page, r)[0], django(50000, page, r)[0]
        return a + (b - a) * (n - 10000) / 40000, ' (fit)'

def span(values, digits):
    low, high = min(values), max(values)
    return f'{low:.{digits}f}' if low == high else f'{low:.{digits}f}-{high:.{digits}f}'

print(f'| figure | users | ours ms | Django ms | ours / Django | goal ({rounds} rounds) |')
print('|---|---:|---:|---:|---:|---:|')
for what, bench, page, goal in figures:
    for n in sizes:
        mine = [ours(n, bench, r) for r in range(1, rounds + 1)]
        theirs = [django(n, page, r) for r in range(1, rounds + 1)]
        ratios = [m / t for m, (t, _) in zip(mine, theirs)]
        print(f'| {what} | {n:,} | {span(mine, 2)} | {span([t for t, _ in theirs], 2)}'
              f'{theirs[0][1]} | {span(ratios, 3)} | '
              f'<= {goal} {"met" if max(ratios) <= goal else "NOT met"} |')
PYEOF
echo "results in $OUT" >&2
