#!/usr/bin/python3
"""A conveyor PLC on Modbus TCP, served by pymodbus (python3-pymodbus), for the end-to-end test.

Holding registers, 0-based: the reading in --read .. --read+31 (one character code each, 0 after
its end), the identifier in --ident (1: a reading is ready), the acknowledgement in --ack. The
station writes 1 to the acknowledgement when it waits for a reading and 0 when it took one; the PLC
then clears the identifier, and publishes the next reading once the station waits again.

Readings (32 characters) come one per line on standard input. Prints "modbus: listening on
127.0.0.1:PORT" once it accepts connections, and "modbus: published READING" for each reading.
"""
import argparse
import asyncio
import os
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer

DATA_REGISTERS = 32


def say(text):
    print("modbus: " + text, flush=True)


class Conveyor(ModbusSequentialDataBlock):
    """The registers, with the PLC's side of the acknowledgement protocol on every write."""

    def __init__(self, ident, read, ack):
        super().__init__(0, [0] * 65536)
        self.ident, self.read, self.ack = ident, read, ack
        self.queue = []

    def register(self, address):
        return super().getValues(address, 1)[0]

    def setValues(self, address, values):
        super().setValues(address, values)
        if address <= self.ack < address + len(values):
            if self.register(self.ack) == 0 and self.register(self.ident) == 1:
                super().setValues(self.ident, [0])  # the station took the reading
            self.publish_next()

    def publish_next(self):
        if not self.queue or self.register(self.ack) != 1 or self.register(self.ident) == 1:
            return
        reading = self.queue.pop(0)[:DATA_REGISTERS]
        codes = [ord(c) for c in reading] + [0] * (DATA_REGISTERS - len(reading))
        super().setValues(self.read, codes)
        super().setValues(self.ident, [1])
        say("published " + reading)


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="TCP port on 127.0.0.1 (0: any free port)")
    parser.add_argument("--ident", type=int, default=100, help="identifier register")
    parser.add_argument("--read", type=int, default=0, help="first of the 32 reading registers")
    parser.add_argument("--ack", type=int, default=101, help="acknowledgement register")
    args = parser.parse_args()

    conveyor = Conveyor(args.ident, args.read, args.ack)
    context = ModbusServerContext(slaves=ModbusSlaveContext(hr=conveyor, zero_mode=True), single=True)
    server = ModbusTcpServer(context, address=("127.0.0.1", args.port), allow_reuse_address=True)
    loop = asyncio.get_running_loop()

    pending = b""

    def on_input():
        # Whatever arrived, which may be several lines: a buffered readline would keep the rest
        # where the event loop does not see it.
        nonlocal pending
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            loop.remove_reader(sys.stdin.fileno())
            return
        *lines, pending = (pending + data).split(b"\n")
        for line in lines:
            if line.strip():
                conveyor.queue.append(line.decode().strip())
        conveyor.publish_next()

    loop.add_reader(sys.stdin.fileno(), on_input)
    serving = asyncio.ensure_future(server.serve_forever())
    await server.serving
    say("listening on 127.0.0.1:%d" % server.server.sockets[0].getsockname()[1])
    await serving


if __name__ == "__main__":
    asyncio.run(main())
