# The widget side of the platform layer; filled in as it is built.
