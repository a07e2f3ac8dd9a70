// Compiled by calling_tests.
