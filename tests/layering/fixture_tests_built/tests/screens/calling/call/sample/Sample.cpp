// A sample tree a check reads, compiled by nothing on purpose.
