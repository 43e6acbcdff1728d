# Tests of the event source and watching.
