"""The steps of scripts/make-release, one job to a module; tools/make_release.py
puts them in order."""
