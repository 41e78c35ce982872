# SPDX-License-Identifier: MIT
"""Archive batches: many CALS and binary-header G4 files converted at once, on a Dask cluster or in local processes.

    records = calscodec.batch.convert("archive/", "out/", "cals2", client=Client("tcp://scheduler:8786"))

One task per file; each writes its output beside the target under a
temporary name, syncs it and renames it into place, so a task that dies
half-way (or a machine that loses power) leaves no partial output under
the target's name, and a task run again (after its worker was lost)
simply writes the same file once more. What a killed task left under its
temporary name is removed when the batch ends.
"""

import concurrent.futures
import contextlib
import errno
import io
import json
import multiprocessing
import os
import re
import socket
import time
import uuid

from . import _codec, _formats, _native


def convert_file(src, dst, format):
    """Converts one file and returns its record; never raises for a bad input.

    CALS to CALS keeps the stored lines, their ViewPerspective and the
    identification and notes records (those the header can hold as they
    are); the binary-header G4 raster records neither (save() turns such
    pages upright).
    """
    record = {"input": src, "output": dst, "format": format, "ok": False, "status": None, "error": None,
              "width": None, "height": None, "host": socket.gethostname(), "pid": os.getpid()}
    try:
        page = _codec.load_page(src, upright=False)
        pixels, view_perspective = page.pixels, page.info["view_perspective"]
        records = {}
        if format != "g4tiled" and page.info["records"]:
            records = {k: v for k, v in page.info["records"].items() if _native.record_refusal(k, v) is None}
        coded = io.BytesIO()
        _codec.save(coded, pixels, format, dpi=page.info["dpi"][0], view_perspective=view_perspective,
                    records=records)
        _write_in_place(dst, coded.getvalue())
        record.update(ok=True, status=1, width=pixels.shape[1], height=pixels.shape[0])
    except _codec.Error as e:
        record.update(status=e.status, error=str(e))
    except (OSError, ValueError) as e:
        record.update(error=f"{src}: {e}")
    return record


# A task's temporary name beside its output, and the pattern that finds it.
def _partial_name(dst):
    return f"{dst}.{uuid.uuid4().hex}.part"


_PARTIAL = re.compile(r"\.[0-9a-f]{32}\.part$")


def _remove_partials(jobs):
    """Removes what tasks killed while writing (a lost worker) left under their temporary names."""
    outputs = {}
    for _, dst in jobs:
        outputs.setdefault(os.path.dirname(dst), set()).add(os.path.basename(dst))
    for folder, names in outputs.items():
        try:
            entries = os.listdir(folder)
        except FileNotFoundError:
            continue
        for entry in entries:
            match = _PARTIAL.search(entry)
            if match and entry[:match.start()] in names:
                with contextlib.suppress(FileNotFoundError):
                    os.remove(os.path.join(folder, entry))


def _write_in_place(dst, data):
    # The data is synced before the rename gives it the target's name, and
    # the folder after it, so that a crash or power loss leaves the old file
    # or the whole new one under that name, never an empty or partial one.
    folder = os.path.dirname(dst) or "."
    os.makedirs(folder, exist_ok=True)
    partial = _partial_name(dst)
    try:
        with open(partial, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(partial, dst)
    except BaseException:
        if os.path.exists(partial):
            os.remove(partial)
        raise
    descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(descriptor)
    except OSError as e:
        # Some FUSE and network file systems refuse fsync on a folder: the
        # output is in place under its name by now, as durable as they allow.
        if e.errno != errno.EINVAL:
            raise
    finally:
        os.close(descriptor)


def plan(inputs, out_dir, format):
    """(input, output) pairs: a folder's files (walked recursively, sorted) or the listed files,
    each under out_dir at its path relative to the folder (or to the listed files' common folder),
    with the format's extension in place of its own. Two inputs that would meet in one name
    (a.cal and a.ct2) keep their whole names and get the extension added."""
    fmt = _formats.by_name(format)
    if isinstance(inputs, (str, os.PathLike)) and os.path.isdir(inputs):
        root = os.path.abspath(inputs)
        sources = sorted(os.path.join(d, f) for d, _, files in os.walk(root) for f in files)
    else:
        if isinstance(inputs, (str, os.PathLike)):
            inputs = [inputs]
        sources = [os.path.abspath(os.fspath(p)) for p in inputs]
        root = os.path.commonpath([os.path.dirname(p) for p in sources]) if sources else ""
    relative = [os.path.relpath(p, root) for p in sources]
    wanted = [os.path.splitext(r)[0] + fmt.extensions[0] for r in relative]
    taken = {}
    for name in wanted:
        taken[name] = taken.get(name, 0) + 1
    out_dir = os.path.abspath(os.fspath(out_dir))
    return [(src, os.path.join(out_dir, name if taken[name] == 1 else rel + fmt.extensions[0]))
            for src, rel, name in zip(sources, relative, wanted)]


class _Report:
    """JSON lines, one record each, to a path or a text file object (or nowhere)."""

    def __init__(self, report):
        self._owned = isinstance(report, (str, os.PathLike))
        self._file = open(report, "w", encoding="utf-8") if self._owned else report

    def write(self, record):
        if self._file is not None:
            self._file.write(json.dumps(record) + "\n")
            self._file.flush()

    def close(self):
        if self._owned:
            self._file.close()


def _failed(src, dst, format, error):
    return {"input": src, "output": dst, "format": format, "ok": False, "status": None, "error": error,
            "width": None, "height": None, "host": None, "pid": None}


def convert(inputs, out_dir, format, client=None, report=None, workers=None, timeout=None):
    """Converts every input to `format` under out_dir and returns one record per input, in input order.

    inputs: a folder (walked recursively) or a list of paths. client: a
    dask.distributed.Client, whose workers run one task per file (a worker
    lost mid-run costs only its tasks, which the scheduler runs again
    elsewhere); None runs the files in `workers` local processes (default:
    one per core). report: a path or text file object receiving each record
    as a JSON line as it completes. timeout: seconds for the whole batch;
    files not done by then get a failed record saying so.

    A record: input, output, format, ok, status (1, or the host's status of
    a failed load or save), error, width and height of the saved page, and
    the host and process that did the work.
    """
    _formats.by_name(format)
    jobs = plan(inputs, out_dir, format)
    records = [None] * len(jobs)
    sink = _Report(report)
    deadline = None if timeout is None else time.monotonic() + timeout
    try:
        if client is not None:
            _run_on_cluster(client, jobs, format, records, sink, deadline)
        else:
            _run_locally(jobs, format, records, sink, deadline, workers)
        _remove_partials(jobs)
        for n, (src, dst) in enumerate(jobs):
            if records[n] is None:
                records[n] = _failed(src, dst, format, f"not done within {timeout} s")
                sink.write(records[n])
    finally:
        sink.close()
    return records


def _remaining(deadline):
    return None if deadline is None else max(0.0, deadline - time.monotonic())


def _run_on_cluster(client, jobs, format, records, sink, deadline):
    import distributed

    futures = client.map(convert_file, [s for s, _ in jobs], [d for _, d in jobs], [format] * len(jobs), pure=False)
    index = {f.key: n for n, f in enumerate(futures)}
    pending = set(futures)
    try:
        while pending:
            try:
                done, pending = distributed.wait(pending, timeout=_remaining(deadline), return_when="FIRST_COMPLETED")
            except distributed.TimeoutError:
                return
            for future in done:
                n = index[future.key]
                if future.status == "finished":
                    records[n] = future.result()
                elif future.status in ("error", "cancelled"):
                    records[n] = _failed(*jobs[n], format, f"task failed: {future.exception()!r}")
                else:
                    # Lost with the worker that held its result: the
                    # scheduler computes it again.
                    pending.add(future)
                    continue
                future.release()
                sink.write(records[n])
    finally:
        client.cancel(list(pending))


def _run_locally(jobs, format, records, sink, deadline, workers):
    # Fresh interpreters, not forks of a process that may hold threads.
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers, mp_context=context) as pool:
        futures = {pool.submit(convert_file, src, dst, format): n for n, (src, dst) in enumerate(jobs)}
        try:
            for future in concurrent.futures.as_completed(futures, timeout=_remaining(deadline)):
                n = futures[future]
                try:
                    records[n] = future.result()
                except Exception as e:  # the process running it died
                    records[n] = _failed(*jobs[n], format, f"task failed: {e!r}")
                sink.write(records[n])
        except concurrent.futures.TimeoutError:
            pool.shutdown(wait=False, cancel_futures=True)
