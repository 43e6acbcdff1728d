# Tests of the actions.
