"""The steps of scripts/make-release, one job to a module; release/make_release.py
puts them in order."""
