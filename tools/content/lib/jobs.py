"""How many generator commands run side by side: $VANTOR_JOBS, else every core this
process may run on. Each command's output depends only on its own inputs, so the
number changes the time a run takes, never what it writes."""
import os


def parallel_jobs():
    v = os.environ.get("VANTOR_JOBS", "")
    if v.isdigit() and int(v) > 0:
        return int(v)
    return len(os.sched_getaffinity(0)) or 1
