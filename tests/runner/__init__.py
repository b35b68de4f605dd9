"""The transcript runner's parts (tests/transcript.py is its command): the case format and its
parser (texts, cases), the comparison of a run with its case (checks), a child's standard
streams (child), Wine's processes (wine) and the run of one case (run)."""
