#!/usr/bin/env python3
"""Checks a varnok-server database after a bot run against what the bots saw.

    check_db.py DATABASE RECORD.json START_GOLD FIGHT_WIN_EARN

* no negative values: every count of every character is >= 0, a player's rank >= 1;
* ranks a permutation: the players' ranks are exactly 1..N;
* no gold from nothing: gold moves only by a player's own calls, so each bot's gold in the
  database is the gold its client ended with, and at most the starting gold plus the earning of
  each monster it beat;
* no fight counted twice: a player's experience is the experience of the fights it won (every
  fight against a player was started by a bot, which logged it once) minus what its levels cost.
Prints one line per check and exits 1 when any fails.
"""
import json
import sqlite3
import sys


def main():
    if any(a in ("--help", "-h") for a in sys.argv[1:]):
        print(__doc__.strip())
        return
    if len(sys.argv) != 5:
        print("usage: check_db.py DATABASE RECORD.json START_GOLD FIGHT_WIN_EARN (see --help)",
              file=sys.stderr)
        sys.exit(2)
    db, record, start_gold, earn = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(record, encoding="utf-8") as f:
        rec = json.load(f)
    con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    failures = []

    def check(ok, what, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            failures.append(what)

    cols = ["exp", "point", "level", "ad", "ap", "def", "dex", "hp", "cd", "safe_cd", "gold",
            "rank", "base_level", "dead_until"]
    neg = con.execute("SELECT user_id, name, " + ", ".join(cols) + " FROM users WHERE " +
                      " OR ".join(f"{c} < 0" for c in cols) +
                      " OR (type = '1' AND rank < 1)").fetchall()
    check(not neg, "no negative values", f"{len(neg)} characters, e.g. {neg[:3]}")

    ranks = [r for (r,) in con.execute("SELECT rank FROM users WHERE type = '1' ORDER BY rank")]
    check(ranks == list(range(1, len(ranks) + 1)), f"ranks of the {len(ranks)} players are 1..N",
          f"first differences {[(i + 1, r) for i, r in enumerate(ranks) if r != i + 1][:5]}")

    row = {uid: (name, gold, exp) for uid, name, gold, exp in
           con.execute("SELECT user_id, name, gold, exp FROM users WHERE type = '1'")}
    monster_wins, won_exp, spent = {}, {}, {}
    for f in rec["fights"]:
        if f["npc"] and f["winner"] == f["userA"]:
            monster_wins[f["userA"]] = monster_wins.get(f["userA"], 0) + 1
        if str(f["winner"]) in (str(f["userA"]), str(f["userB"])):
            won_exp[str(f["winner"])] = won_exp.get(str(f["winner"]), 0) + f["exp"]
    for l in rec["levelUps"]:
        spent[str(l["user_id"])] = spent.get(str(l["user_id"]), 0) + l["need"]

    gold_bad, exp_bad = [], []
    for p in rec["players"]:
        uid = str(p["user_id"])
        name, gold, exp = row.get(int(uid), (None, None, None))
        if name is None:
            gold_bad.append(f"{p['name']} is not in the database")
            continue
        if gold != p["gold"] or gold > start_gold + earn * monster_wins.get(uid, 0):
            gold_bad.append(f"{name}: database {gold}, client {p['gold']}, "
                            f"{monster_wins.get(uid, 0)} monsters beaten")
        want = won_exp.get(uid, 0) - spent.get(uid, 0)
        if exp != want:
            exp_bad.append(f"{name}: database {exp}, fights won {won_exp.get(uid, 0)}, "
                           f"levels {spent.get(uid, 0)}")
    n = len(rec["players"])
    check(n > 0 and not gold_bad, f"no gold from nothing ({n} players)", "; ".join(gold_bad[:5]))
    check(n > 0 and not exp_bad,
          f"no fight counted twice ({len(rec['fights'])} fights, {len(rec['levelUps'])} levels)",
          "; ".join(exp_bad[:5]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
