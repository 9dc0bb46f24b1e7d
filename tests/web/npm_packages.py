"""The tests' npm packages, at the versions package-lock.json pins: tests/web's
own (npm ci there, as scripts/test.sh does), else installed into a folder of
the build's. The tests only read the packages' files: none of their scripts
is run."""
import fcntl
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def package_file(build_folder, relative):
    """The path of `relative` (under node_modules) in tests/web's own packages
    when it is there, else in `build_folder`'s, installed there first."""
    own = os.path.join(HERE, 'node_modules', relative)
    if os.path.exists(own):
        return own
    wanted = os.path.join(build_folder, 'node_modules', relative)
    os.makedirs(build_folder, exist_ok=True)
    # One install at a time, and again whenever the lock file changes.
    with open(os.path.join(build_folder, '.lock'), 'w') as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        lock_file = os.path.join(build_folder, 'package-lock.json')
        with open(os.path.join(HERE, 'package-lock.json'), 'rb') as f:
            pinned = f.read()
        if os.path.exists(wanted) and os.path.exists(lock_file):
            with open(lock_file, 'rb') as f:
                if f.read() == pinned:
                    return wanted
        shutil.copy(os.path.join(HERE, 'package.json'), build_folder)
        shutil.copy(os.path.join(HERE, 'package-lock.json'), build_folder)
        subprocess.run(['npm', 'ci', '--no-audit', '--no-fund', '--ignore-scripts'], cwd=build_folder, check=True)
    return wanted
