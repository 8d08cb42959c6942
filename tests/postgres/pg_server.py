"""A throw-away PostgreSQL server for the tests: initdb into a temporary
folder, started with pg_ctl, reachable only through a unix socket in that
folder, stopped and removed afterwards whatever happens."""
import contextlib
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
from pathlib import Path

# The server refuses to run as root; the tests then run it as this user.
SERVER_USER = "nobody"


def _free_port():
    # The port only names the socket file, but a free one keeps a server
    # that someone else runs on this machine out of the way.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    def __init__(self, bindir, folder, port):
        self.bindir, self.folder, self.port = Path(bindir), Path(folder), port

    def psql(self, sql, database="postgres"):
        """Runs `sql` and gives its rows, each a list of fields (text, or
        None for NULL)."""
        out = subprocess.run(
            [self.bindir / "psql", "-X", "-q", "-A", "-t", "-F", "\x1f", "-P", "null=\x1e",
             "-v", "ON_ERROR_STOP=1", "-h", str(self.folder), "-p", str(self.port),
             "-U", "postgres", "-d", database, "-c", sql],
            check=True, capture_output=True, text=True)
        return [[None if f == "\x1e" else f for f in line.split("\x1f")]
                for line in out.stdout.split("\n") if line]

    def psql_error(self, sql):
        """The error text of `sql`, which must fail."""
        out = subprocess.run(
            [self.bindir / "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", str(self.folder),
             "-p", str(self.port), "-U", "postgres", "-c", sql],
            capture_output=True, text=True)
        assert out.returncode != 0, out.stdout
        return out.stderr


@contextlib.contextmanager
def running_server(bindir, settings=()):
    """Yields a Server; `settings` are extra postgresql.conf lines."""
    as_root = os.geteuid() == 0
    run_as = {"user": SERVER_USER} if as_root else {}
    folder = Path(tempfile.mkdtemp(prefix="sqltables-pg-"))
    data = folder / "data"
    port = _free_port()
    started = False
    try:
        if as_root:
            entry = pwd.getpwnam(SERVER_USER)
            os.chown(folder, entry.pw_uid, entry.pw_gid)
        subprocess.run([Path(bindir) / "initdb", "-D", data, "-U", "postgres", "-A", "trust",
                        "-E", "UTF8", "--locale", "C", "--no-sync"],
                       check=True, capture_output=True, cwd=folder, **run_as)
        with open(data / "postgresql.conf", "a") as conf:
            conf.write("listen_addresses = ''\n")
            conf.write(f"unix_socket_directories = '{folder}'\n")
            conf.write(f"port = {port}\n")
            conf.write("fsync = off\n")
            for line in settings:
                conf.write(line + "\n")
        subprocess.run([Path(bindir) / "pg_ctl", "-D", data, "-l", folder / "server.log",
                        "-w", "-t", "60", "start"],
                       check=True, capture_output=True, cwd=folder, **run_as)
        started = True
        yield Server(bindir, folder, port)
    finally:
        if started:
            subprocess.run([Path(bindir) / "pg_ctl", "-D", data, "-m", "immediate", "-w",
                            "stop"], capture_output=True, cwd=folder, **run_as)
        shutil.rmtree(folder, ignore_errors=True)
